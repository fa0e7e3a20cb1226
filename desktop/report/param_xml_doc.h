// The writer of the program's parameter XML: a "root" document with a "type" element, and the
// element shapes of typed parameters. Every operation appends; nothing is replaced.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "desktop/core/str.h"

class CParamXmlDoc {
public:
    CParamXmlDoc(const std::string& documentType, const std::string& version);
    CParamXmlDoc(const CParamXmlDoc&) = delete;
    CParamXmlDoc& operator=(const CParamXmlDoc&) = delete;

    pugi::xml_node GetRoot() const { return m_root; }
    pugi::xml_document& GetDocument() { return m_doc; }

    pugi::xml_node AddData(pugi::xml_node parent, const std::string& id);
    pugi::xml_node AddParamBool(pugi::xml_node parent, const std::string& id, bool value);
    pugi::xml_node AddRange(pugi::xml_node parent, const std::string& id, double minimum,
                            double maximum);
    void AddString(pugi::xml_node parent, const std::string& name, const CStr& text);
    pugi::xml_node AddSelectList(pugi::xml_node parent, const std::string& id);
    pugi::xml_node AddSelectItem(pugi::xml_node list, const std::string& id, const CStr& text,
                                 bool selected);
    pugi::xml_node AddTyped(pugi::xml_node parent, const std::string& name,
                            const std::string& type);

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
};
