/*
 * Appends small elements to a pugixml tree, with the real numbers going through one formatter so
 * that they read the same in any locale.
 */
#include "desktop/gas/gas_xml.h"

#include <charconv>

namespace qvx {

std::string FormatGasXmlReal(double value) {
    char buffer[64];
    // The buffer is larger than the shortest form of any double, so the conversion cannot run out
    // of room. No terminating zero is written, which is why the string ends at result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void AppendGasXmlString(pugi::xml_node parent, const char* name, const std::string& utf8) {
    pugi::xml_node node = parent.append_child(name);
    node.append_child("type").text().set("string");
    node.append_child("value").text().set(utf8.c_str());
}

void AppendGasXmlFloat(pugi::xml_node parent, const char* name, double value) {
    pugi::xml_node node = parent.append_child(name);
    node.append_child("type").text().set("float");
    node.append_child("value").text().set(FormatGasXmlReal(value).c_str());
}

void AppendXmlDouble(pugi::xml_node parent, const char* name, double value) {
    parent.append_child(name).text().set(FormatGasXmlReal(value).c_str());
}

pugi::xml_node AppendGasXmlData(pugi::xml_node parent, const char* id) {
    pugi::xml_node node = parent.append_child("data");
    node.append_attribute("id").set_value(id);
    return node;
}

}  // namespace qvx
