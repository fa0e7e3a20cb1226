// The small XML elements of the program's exports: an element named after a value whose content
// is the value's text, and the typed element shapes of the sample export. Reals are written in
// their shortest form that reads back to the same double (0.1 stays "0.1", nothing is rounded
// to six digits).
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

std::string FormatXmlReal(double value);

void AddValueElement(pugi::xml_node parent, const char* name, const std::string& text);
void AddValueElement(pugi::xml_node parent, const char* name, uint16_t value);
void AddValueElement(pugi::xml_node parent, const char* name, double value);
void AddValueElement(pugi::xml_node parent, const char* name, uint64_t value);

// <name><type>type</type></name>
pugi::xml_node AddTypedElement(pugi::xml_node parent, const char* name, const char* type);
// <name><type>string</type><value>text</value></name>
void AddStringElement(pugi::xml_node parent, const char* name, const std::string& utf8);
// <name><type>float</type><value>number</value></name>
void AddFloatElement(pugi::xml_node parent, const char* name, double value);
// <name><type>int</type><value>number</value></name>
void AddIntElement(pugi::xml_node parent, const char* name, int64_t value);
// <paramBool id="id" value="true|false"/>
void AddParamBool(pugi::xml_node parent, const char* id, bool value);
// <data id="id"/>
pugi::xml_node AddDataElement(pugi::xml_node parent, const char* id);
