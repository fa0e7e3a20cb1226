// The small XML element shapes of the sample export that the adsorptive records write: string and
// float elements with a type and a value, data elements with an id. Reals are written in their
// shortest form that reads back to the same double.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace qvx {

std::string FormatGasXmlReal(double value);
// <name><type>string</type><value>text</value></name>
void AppendGasXmlString(pugi::xml_node parent, const char* name, const std::string& utf8);
// <name><type>float</type><value>number</value></name>
void AppendGasXmlFloat(pugi::xml_node parent, const char* name, double value);
// <name>number</name>
void AppendXmlDouble(pugi::xml_node parent, const char* name, double value);
// <data id="id"/>
pugi::xml_node AppendGasXmlData(pugi::xml_node parent, const char* id);

}  // namespace qvx
