// A header of the same folder: allowed.
#pragma once
