/*
 * Checks the XML that the thickness curve and the DFT model header write. The cases give each
 * object a fresh pugixml document to append to, then read the same tree back, either as one
 * serialized string or by looking up single elements and attributes. The string comparisons also
 * pin element order and number format, so a change of either fails here even if the values stay
 * right.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "desktop/calc/dft_model.h"
#include "desktop/calc/thickness_function.h"

using namespace qvx;

namespace {
// The raw format leaves out indentation and line breaks, so the expected strings need no white
// space between elements.
std::string Xml(const pugi::xml_node& node) {
    std::ostringstream s;
    node.print(s, "", pugi::format_raw);
    return s.str();
}
}  // namespace

TEST(ParamXml, ThicknessCurveAndEquationList) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    CThicknessFunction(CThicknessFunction::eHalsey).WriteXml(root);
    EXPECT_EQ(Xml(root.first_child()),
              "<thicknessCurve><type>Halsey</type><param0 type=\"float\" value=\"-5\"/>"
              "<param1 type=\"float\" value=\"3.54\"/><param2 type=\"float\" value=\"0.333\"/>"
              "</thicknessCurve>");

    CThicknessFunction ref(CThicknessFunction::eReference);
    ref.SetTable({0.1, 0.5, 0.9}, {3.5, 6.5});  // two rows: the shorter vector
    pugi::xml_document d2;
    // A document is itself a node, so the curve becomes its top element and no root is needed
    // around it.
    ref.WriteXml(d2);
    EXPECT_EQ(Xml(d2.first_child()),
              "<thicknessCurve><type>Reference</type>"
              "<point><relativePressure>0.1</relativePressure><thickness>3.5</thickness></point>"
              "<point><relativePressure>0.5</relativePressure><thickness>6.5</thickness></point>"
              "</thicknessCurve>");

    pugi::xml_document d3;
    CThicknessFunction::WriteThicknessEquationXml(d3, CThicknessFunction::eHarkinsJura);
    const pugi::xml_node list = d3.child("selectList");
    EXPECT_STREQ(list.attribute("id").value(), "thicknessEquation");
    std::string ids, selected;
    // The ids are joined in document order, so the comparison below checks the order of the list
    // as well as its content.
    for (pugi::xml_node item : list.children("item")) {
        ids += std::string(item.attribute("id").value()) + " ";
        if (std::string(item.attribute("selected").value()) == "true") selected = item.text().get();
    }
    EXPECT_EQ(ids, "ref kjs hal hj bdb cbs ");
    EXPECT_EQ(selected, "Harkins-Jura");
}

TEST(ParamXml, DftModelHeader) {
    SDFTModelHeader h;
    h.Set(1, 0, 1, 87.3, "Ar", "cylinder pores");
    pugi::xml_document doc;
    h.WriteXml(doc, "model");
    const pugi::xml_node modelElement = doc.child("dftModelSpec");
    EXPECT_STREQ(modelElement.child_value("type"), "model");
    // A lookup that finds nothing gives a null node, and its attribute or text reads as an empty
    // string, so a missing element ends as a failed comparison and not as a crash.
    EXPECT_STREQ(modelElement.find_child_by_attribute("selectList", "id", "category")
                     .find_child_by_attribute("item", "selected", "true")
                     .attribute("id")
                     .value(),
                 "se");
    EXPECT_STREQ(modelElement.find_child_by_attribute("selectList", "id", "geometry")
                     .find_child_by_attribute("item", "selected", "true")
                     .text()
                     .get(),
                 "Cylinder");
    EXPECT_STREQ(modelElement.child("gas").child_value("value"), "Ar");
    EXPECT_STREQ(modelElement.child("bathTemperature").attribute("value").value(), "87.3");
}
