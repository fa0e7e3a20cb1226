/*
 * Appends small fixed element shapes to a pugixml tree and hands back the new node where callers
 * may want to extend it. Both numeric shapes take their text from FormatXmlNumber, so a value
 * reads the same as an attribute or as element text.
 */
#include "desktop/calc/param_xml.h"

#include <cstdio>

namespace qvx {

std::string FormatXmlNumber(double value) {
    char buf[40];
    // Fifteen significant digits keep 0.1 as 0.1 instead of exposing its binary rounding; the
    // longest result, with sign, point and exponent, fits easily in 40 characters.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

pugi::xml_node AppendSelectList(pugi::xml_node parent, const char* id) {
    pugi::xml_node list = parent.append_child("selectList");
    list.append_attribute("id") = id;
    return list;
}

pugi::xml_node AppendSelectItem(pugi::xml_node list, const char* id, const std::string& text,
                                bool selected) {
    pugi::xml_node item = list.append_child("item");
    item.append_attribute("id") = id;
    item.append_attribute("selected") = selected ? "true" : "false";
    item.text().set(text.c_str());
    return item;
}

void AppendStringElement(pugi::xml_node parent, const char* name, const std::string& utf8) {
    pugi::xml_node e = parent.append_child(name);
    e.append_child("type").text().set("string");
    e.append_child("value").text().set(utf8.c_str());
}

pugi::xml_node AppendFloatElement(pugi::xml_node parent, const char* name, double value) {
    pugi::xml_node e = parent.append_child(name);
    e.append_attribute("type") = "float";
    e.append_attribute("value") = FormatXmlNumber(value).c_str();
    return e;
}

pugi::xml_node AppendNumberElement(pugi::xml_node parent, const char* name, double value) {
    pugi::xml_node e = parent.append_child(name);
    e.text().set(FormatXmlNumber(value).c_str());
    return e;
}

}  // namespace qvx
