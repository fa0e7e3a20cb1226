// What the controller's printed reports share: the order a report is written in, the page
// framework (top margin, page number, title block and header on every page, form feeds), the line
// count that decides page breaks, the data-table heading, and the envelope of a serial
// transmission. A concrete report adds its data and the pieces below; it is built on the
// caller's stack, asked once and discarded.
#pragma once

#include <ostream>
#include <string>

class CReport {
public:
    // The whole printed report: paged for the printer (`continuous` false: every page starts
    // with a four-line margin, the page number on line 5 ending in column 76, the title block;
    // the report ends with a form feed), or one continuous text for the HTML page and the
    // serial port. Without data: the no-data text alone.
    void Print(std::ostream& out, bool continuous);
    // The machine-readable transmission: header and data blocks, closed by the byte 0x1A.
    void SendSerialTransmission(std::ostream& out);

    virtual bool HasData() const = 0;
    virtual std::string Title() const = 0;
    virtual std::string SerialNumber() const = 0;

protected:
    CReport() = default;
    ~CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    virtual void PrintTitleBlock(std::ostream& out) = 0;
    virtual void PrintHeader(std::ostream& out) = 0;
    virtual void PrintBody(std::ostream& out) = 0;
    virtual std::string ColumnHeading() const = 0;
    virtual void PrintTabularData(std::ostream& out) = 0;
    virtual void SendSerialHeader(std::ostream& out) = 0;
    virtual void SendSerialData(std::ostream& out) = 0;
    virtual void PrintDataTable(std::ostream& out);
    virtual std::string Subtitle() const { return std::string(); }
    // Called before the next item with the number of items after it: past line 56 with more
    // than three to come, a new page with the header and the column heading again. Never in
    // continuous text.
    virtual void CheckForPageBreak(std::ostream& out, int remaining);

    void StartPage(std::ostream& out);
    void PrintPageNumber(std::ostream& out);
    void PrintColumnHeading(std::ostream& out);
    // `n` line ends, counted.
    std::string Newline(int n);
    // Counts the line ends of a text written by the report itself.
    void Countlines(const std::string& text);
    // Writes a text and counts its line ends.
    void Write(std::ostream& out, const std::string& text);

    int m_iPage = 0;
    int m_iLine = 0;
    bool m_fContinuous = false;
};
