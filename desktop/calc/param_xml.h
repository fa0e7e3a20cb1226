// The element shapes of the program's parameter XML (report options, sample export) that the
// calculation records write themselves: select lists, string elements and float elements, appended
// to a pugixml node that the parameter document owns.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace qvx {

pugi::xml_node AppendSelectList(pugi::xml_node parent, const char* id);
pugi::xml_node AppendSelectItem(pugi::xml_node list, const char* id, const std::string& text,
                                bool selected);
// <name><type>string</type><value>text</value></name>
void AppendStringElement(pugi::xml_node parent, const char* name, const std::string& utf8);
// <name type="float" value="..."/>
pugi::xml_node AppendFloatElement(pugi::xml_node parent, const char* name, double value);
// <name>number</name>
pugi::xml_node AppendNumberElement(pugi::xml_node parent, const char* name, double value);
std::string FormatXmlNumber(double value);

}  // namespace qvx
