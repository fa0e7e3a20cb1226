// Rich text of report text items, kept in the item as RTF: the reader fills a text document from
// the part of RTF that report texts use (faces, sizes, bold, italic, underline, strike-out,
// colours, paragraph alignment, tabs and line breaks, Unicode and code-page characters), and
// the writer stores a document in the same form, so that what the analyst formats in a text
// item is what is saved and read back.
#pragma once

#include <QString>

class QTextDocument;

// Whether a stored text is RTF rather than plain text.
bool IsReportRtf(const QString& text);

// Replaces the document's content by the RTF text; false (and the document untouched) when the
// text is not RTF. Sizes are kept in points.
bool ReadReportRtf(const QString& rtf, QTextDocument& doc);

// The document as RTF. Sizes given in pixels (a plain text shown in the item's font) are turned
// into points at the resolution given.
QString WriteReportRtf(const QTextDocument& doc, int dpiY);

// The readable text of a stored text: the words, tabs and paragraph breaks of RTF (paragraphs
// apart by line feeds), or a plain text as it is.
QString ReportRtfToPlain(const QString& text);

// Turns every size in points into pixels at a device's resolution, so that the document draws
// at the same size on the screen, on a printer page or in a picture.
void ScaleReportDocument(QTextDocument& doc, int dpiY);
