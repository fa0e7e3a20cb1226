// The Python source of the script interface module "qvx": the report interface first, then the
// control interface; a run joins the two into one module.
#pragma once

const char* QvxReportInterfaceSource();
const char* QvxControlInterfaceSource();
