/*
 * Builds the small elements of the XML exports by appending them to a parent node, so they appear
 * in the order of the calls. The number overloads turn their value into text and pass it on to the
 * string overload, and reals go through FormatXmlReal in both element shapes.
 */
#include "desktop/sample/xml_values.h"

#include <charconv>

std::string FormatXmlReal(double value) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // and the locale has no say in it. Such a text takes at most 24 characters, so the buffer
    // cannot run out.
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars adds no closing zero, so the end pointer sets the length.
    return std::string(buf, result.ptr);
}

void AddValueElement(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

void AddValueElement(pugi::xml_node parent, const char* name, uint16_t value) {
    AddValueElement(parent, name, std::to_string(value));
}

void AddValueElement(pugi::xml_node parent, const char* name, double value) {
    AddValueElement(parent, name, FormatXmlReal(value));
}

void AddValueElement(pugi::xml_node parent, const char* name, uint64_t value) {
    AddValueElement(parent, name, std::to_string(value));
}

pugi::xml_node AddTypedElement(pugi::xml_node parent, const char* name, const char* type) {
    pugi::xml_node e = parent.append_child(name);
    e.append_child("type").text().set(type);
    return e;
}

void AddStringElement(pugi::xml_node parent, const char* name, const std::string& utf8) {
    pugi::xml_node e = AddTypedElement(parent, name, "string");
    e.append_child("value").text().set(utf8.c_str());
}

void AddFloatElement(pugi::xml_node parent, const char* name, double value) {
    pugi::xml_node e = AddTypedElement(parent, name, "float");
    e.append_child("value").text().set(FormatXmlReal(value).c_str());
}

void AddIntElement(pugi::xml_node parent, const char* name, int64_t value) {
    pugi::xml_node e = AddTypedElement(parent, name, "int");
    e.append_child("value").text().set(std::to_string(value).c_str());
}

void AddParamBool(pugi::xml_node parent, const char* id, bool value) {
    pugi::xml_node e = parent.append_child("paramBool");
    e.append_attribute("id") = id;
    e.append_attribute("value") = value ? "true" : "false";
}

pugi::xml_node AddDataElement(pugi::xml_node parent, const char* id) {
    pugi::xml_node e = parent.append_child("data");
    e.append_attribute("id") = id;
    return e;
}
