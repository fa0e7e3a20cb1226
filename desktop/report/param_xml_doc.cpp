/*
 * Builds a pugixml tree for a parameter document. The constructor creates the root and its type
 * element; the other methods hang a new child under whichever node the caller passes, so a
 * document grows by feeding a returned node into the next call, a select list into its items for
 * example. The nodes are light handles into storage held by the document member, so they are
 * usable only while this object lives.
 */
#include "desktop/report/param_xml_doc.h"

#include "desktop/calc/param_xml.h"

CParamXmlDoc::CParamXmlDoc(const std::string& documentType, const std::string& version) {
    m_root = m_doc.append_child("root");
    pugi::xml_node type = m_root.append_child("type");
    type.append_attribute("version") = version.c_str();
    type.text().set(documentType.c_str());
}

pugi::xml_node CParamXmlDoc::AddData(pugi::xml_node parent, const std::string& id) {
    pugi::xml_node n = parent.append_child("data");
    n.append_attribute("id") = id.c_str();
    return n;
}

pugi::xml_node CParamXmlDoc::AddParamBool(pugi::xml_node parent, const std::string& id,
                                          bool value) {
    pugi::xml_node n = parent.append_child("paramBool");
    n.append_attribute("id") = id.c_str();
    n.append_attribute("value") = value ? "true" : "false";
    return n;
}

pugi::xml_node CParamXmlDoc::AddRange(pugi::xml_node parent, const std::string& id, double minimum,
                                      double maximum) {
    pugi::xml_node n = parent.append_child("range");
    n.append_attribute("id") = id.c_str();
    // The bounds go out in the order given; they are neither compared nor swapped.
    n.append_child("min").text().set(qvx::FormatXmlNumber(minimum).c_str());
    n.append_child("max").text().set(qvx::FormatXmlNumber(maximum).c_str());
    return n;
}

void CParamXmlDoc::AddString(pugi::xml_node parent, const std::string& name, const CStr& text) {
    qvx::AppendStringElement(parent, name.c_str(), text.ToUtf8());
}

pugi::xml_node CParamXmlDoc::AddSelectList(pugi::xml_node parent, const std::string& id) {
    pugi::xml_node n = parent.append_child("selectList");
    n.append_attribute("id") = id.c_str();
    return n;
}

pugi::xml_node CParamXmlDoc::AddSelectItem(pugi::xml_node list, const std::string& id,
                                           const CStr& text, bool selected) {
    pugi::xml_node n = list.append_child("item");
    n.append_attribute("id") = id.c_str();
    // Each item carries its own flag and no sibling is touched, so the caller decides how many are
    // selected.
    n.append_attribute("selected") = selected ? "true" : "false";
    n.text().set(text.ToUtf8().c_str());
    return n;
}

pugi::xml_node CParamXmlDoc::AddTyped(pugi::xml_node parent, const std::string& name,
                                      const std::string& type) {
    pugi::xml_node n = parent.append_child(name.c_str());
    // The type child comes first, ahead of whatever the caller appends to the returned node.
    n.append_child("type").text().set(type.c_str());
    return n;
}
