/*
 * Runs one user script in the embedded Python interpreter and turns what it leaves behind into
 * report items and control sets. RunPython builds a parameter dictionary, creates a fresh qvx
 * module, evaluates the script in that module's namespace, then reads four output lists through
 * CReadBack, which throws on a wrong type. Results stay in local copies until all checks pass and
 * only then reach the sub-report and the stored control sets. RunJob hands the job to the manager
 * and marks it abandoned when the wait fails; m_textMutex guards that flag and the results against
 * a late run.
 */
#include "desktop/python/udr_script.h"

#include "desktop/python/py_ref.h"
#include "desktop/python/qvx_module.h"

namespace {

// A value the script handed back that is not of the type the program reads: reported with the
// script's name and the line that added the entry, never taken on.
struct SReadBackError {
    CStr text;
};

// Accepts null, so that a failure message can also be built for an object that is not there.
const char* TypeName(PyObject* o) {
    return o ? Py_TYPE(o)->tp_name : "nothing";
}

// Checked access to the objects a script handed back: a helper either returns a value of the
// expected type or leaves through Fail. Dict, List and Key return borrowed references, which stay
// valid only while the list being read holds them.
class CReadBack {
public:
    CReadBack(const CStr& scriptName, PyObject* list) : m_name(scriptName), m_list(list) {}

    // Has to be called before an entry is read, because Fail looks up the script line by this
    // index; otherwise an error in entry 3 would be reported with the line of an earlier one.
    void SetEntry(Py_ssize_t index) { m_index = index; }

    // Asks the list for the line that added the current entry. When line_of fails or gives no
    // whole number, line stays 0 and the message leaves the line out. The Python error is cleared
    // before the throw, so that the C++ exception does not leave one pending in the interpreter.
    [[noreturn]] void Fail(const std::string& what) const {
        long line = 0;
        if (m_list) {
            CPyRef n(PyObject_CallMethod(m_list, "line_of", "n", m_index));
            if (n && PyLong_Check(n.get())) line = PyLong_AsLong(n.get());
            PyErr_Clear();
        }
        std::string text = "The script \"" + m_name.ToUtf8() + "\"";
        if (line > 0) text += ", line " + std::to_string(line);
        text += ", handed back a value of the wrong type: " + what;
        throw SReadBackError{CStr::FromUtf8(text)};
    }

    PyObject* Dict(PyObject* o, const std::string& what) const {
        if (!o || !PyDict_Check(o)) Fail(what + " must be a dictionary, not " + TypeName(o) + ".");
        return o;
    }
    PyObject* List(PyObject* o, const std::string& what) const {
        if (!o || !PyList_Check(o)) Fail(what + " must be a list, not " + TypeName(o) + ".");
        return o;
    }
    // A missing key is an error and not a default: an entry that is not empty must carry the full
    // set of keys its reader asks for. The reference returned is borrowed.
    PyObject* Key(PyObject* dict, const char* key, const std::string& what) const {
        PyObject* v = PyDict_GetItemString(dict, key);
        if (!v) Fail(what + " has no \"" + key + "\".");
        return v;
    }
    CStr Text(PyObject* o, const std::string& what) const {
        if (!o || !PyUnicode_Check(o)) Fail(what + " must be a text, not " + TypeName(o) + ".");
        Py_ssize_t size = 0;
        // The buffer belongs to the Python object and must not be freed. The explicit size keeps a
        // text with an embedded zero character whole. The call fails for a text that has no UTF-8
        // form, such as one with a lone surrogate.
        const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
        if (!utf8) {
            PyErr_Clear();
            Fail(what + " cannot be read as text.");
        }
        return CStr::FromUtf8(std::string_view(utf8, static_cast<size_t>(size)));
    }
    // A cell or label: a text, or a number written as Python writes it.
    CStr Cell(PyObject* o, const std::string& what) const {
        // Python's bool is a subclass of int, so True passes this test too and becomes the text
        // "True"; 3 becomes "3" and 0.5 becomes "0.5".
        if (o && (PyLong_Check(o) || PyFloat_Check(o))) {
            CPyRef s(PyObject_Str(o));
            if (s) return Text(s.get(), what);
            PyErr_Clear();
        }
        return Text(o, what);
    }
    bool Flag(PyObject* o, const std::string& what) const {
        // Whole numbers count as flags as well: 0 is false, and 1, 2 or -1 are true.
        if (!o || !(PyBool_Check(o) || PyLong_Check(o)))
            Fail(what + " must be True or False, not " + TypeName(o) + ".");
        return PyObject_IsTrue(o) == 1;
    }
    bool IsNumber(PyObject* o) const { return o && (PyFloat_Check(o) || PyLong_Check(o)); }
    double Number(PyObject* o, const std::string& what) const {
        if (!IsNumber(o)) Fail(what + " must be a number, not " + TypeName(o) + ".");
        // A Python int has no upper bound; one such as 10**400 does not fit a double and raises an
        // error, which is turned into a message here. The return value alone could not tell this,
        // as -1.0 is also a valid number.
        const double v = PyFloat_AsDouble(o);
        if (PyErr_Occurred()) {
            PyErr_Clear();
            Fail(what + " is a number too large to read.");
        }
        return v;
    }
    long Integer(PyObject* o, const std::string& what) const {
        if (!o || !PyLong_Check(o))
            Fail(what + " must be a whole number, not " + TypeName(o) + ".");
        // The bounds are those of the platform's long, which is 32 bits wide on Windows and 64
        // bits on most other 64-bit systems. A bool passes and reads as 0 or 1.
        const long v = PyLong_AsLong(o);
        if (PyErr_Occurred()) {
            PyErr_Clear();
            Fail(what + " is a whole number too large to read.");
        }
        return v;
    }
    // None for an end leaves that end automatic: (None, 10) fixes only the high end at 10.
    // Elements after the second are ignored, and the order of the two ends is not checked here.
    SUDRGraph::SRange Range(PyObject* o, const std::string& what) const {
        if (!o || !PyTuple_Check(o) || PyTuple_Size(o) < 2)
            Fail(what + " must be a tuple of two ends, not " + TypeName(o) + ".");
        SUDRGraph::SRange r;
        PyObject* low = PyTuple_GetItem(o, 0);
        PyObject* high = PyTuple_GetItem(o, 1);
        if (low != Py_None) {
            r.low = Number(low, what + "'s low end");
            r.lowAuto = false;
        }
        if (high != Py_None) {
            r.high = Number(high, what + "'s high end");
            r.highAuto = false;
        }
        return r;
    }
    // One value that is not a number fails the whole list; nothing is skipped, so positions in x
    // and y lists still match. The result is a copy that no longer depends on Python objects.
    std::vector<double> Numbers(PyObject* o, const std::string& what) const {
        List(o, what);
        std::vector<double> out;
        const Py_ssize_t n = PyList_Size(o);
        out.reserve(static_cast<size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i)
            out.push_back(Number(PyList_GetItem(o, i), what + "' values"));
        return out;
    }

private:
    CStr m_name;
    // Borrowed: the caller keeps the list alive for as long as this reader is used.
    PyObject* m_list;
    Py_ssize_t m_index = 0;
};

// Turns each filled graph entry into one item of out. Entries with missing content are passed over
// silently, while a missing key or a wrong type throws and ends the whole read-back.
void ReadGraphs(PyObject* list, const CStr& name, const CStr& prefix,
                std::vector<CUDRSubReport::SItem>& out) {
    CReadBack rb(name, list);
    rb.List(list, "the list of graphs");
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        rb.SetEntry(i);
        PyObject* g = rb.Dict(PyList_GetItem(list, i), "a graph");
        // An empty dictionary stands for an entry the script never filled in; it would fail on the
        // first Key call, so it is skipped before that.
        if (PyDict_Size(g) == 0) continue;
        auto graph = std::make_shared<SUDRGraph>();
        const CStr title = rb.Text(rb.Key(g, "title", "the graph"), "the graph's \"title\"");
        graph->xLabel = rb.Text(rb.Key(g, "xlabel", "the graph"), "the graph's \"xlabel\"");
        graph->yLabel = rb.Text(rb.Key(g, "ylabel", "the graph"), "the graph's \"ylabel\"");
        graph->yyLabel = rb.Text(rb.Key(g, "yylabel", "the graph"), "the graph's \"yylabel\"");
        graph->xBarsId = rb.Text(rb.Key(g, "xbars_id", "the graph"), "the graph's \"xbars_id\"");
        graph->xLinear = rb.Flag(rb.Key(g, "xlinear", "the graph"), "the graph's \"xlinear\"");
        graph->yLinear = rb.Flag(rb.Key(g, "ylinear", "the graph"), "the graph's \"ylinear\"");
        graph->yyLinear = rb.Flag(rb.Key(g, "yylinear", "the graph"), "the graph's \"yylinear\"");
        graph->xRange = rb.Range(rb.Key(g, "xrange", "the graph"), "the graph's \"xrange\"");
        graph->yRange = rb.Range(rb.Key(g, "yrange", "the graph"), "the graph's \"yrange\"");
        graph->yyRange = rb.Range(rb.Key(g, "yyrange", "the graph"), "the graph's \"yyrange\"");
        PyObject* curves = rb.List(rb.Key(g, "graph", "the graph"), "the graph's \"graph\"");
        // Tested only after all keys of the graph have been read, so a wrong type is reported even
        // in a graph that would be dropped for an empty title or axis label. The yy label may be
        // empty.
        if (title.IsEmpty() || graph->xLabel.IsEmpty() || graph->yLabel.IsEmpty() ||
            PyList_Size(curves) == 0)
            continue;
        // The prefix is added after the test for an empty title; added earlier, it would hide that
        // the script gave none.
        graph->title = prefix + title;
        size_t points = 0;
        for (Py_ssize_t k = 0; k < PyList_Size(curves); ++k) {
            PyObject* c = rb.Dict(PyList_GetItem(curves, k), "a curve");
            if (PyDict_Size(c) == 0) continue;
            SUDRGraph::SCurve curve;
            curve.name = rb.Text(rb.Key(c, "name", "the curve"), "the curve's \"name\"");
            const std::vector<double> x =
                rb.Numbers(rb.Key(c, "x", "the curve"), "the curve's \"x\"");
            const std::vector<double> y =
                rb.Numbers(rb.Key(c, "y", "the curve"), "the curve's \"y\"");
            const bool yaxis = rb.Flag(rb.Key(c, "yaxis", "the curve"), "the curve's \"yaxis\"");
            const long color = rb.Integer(rb.Key(c, "color", "the curve"), "the curve's \"color\"");
            const long style =
                rb.Integer(rb.Key(c, "linestyle", "the curve"), "the curve's \"linestyle\"");
            const long marker =
                rb.Integer(rb.Key(c, "marker", "the curve"), "the curve's \"marker\"");
            const long type =
                rb.Integer(rb.Key(c, "graphtype", "the curve"), "the curve's \"graphtype\"");
            // A curve without a name or without points is dropped alone; the other curves of the
            // graph stay.
            if (curve.name.IsEmpty() || x.empty() || y.empty()) continue;
            curve.onFirstYAxis = yaxis;
            curve.color = static_cast<int32_t>(color);
            // A number outside the accepted range is no error: style 7 or marker 11 leaves the
            // default of SCurve in place. The checks also come before the narrowing casts, so 256
            // cannot wrap round to marker 0.
            if (style >= 0 && style <= 4) curve.lineStyle = static_cast<int32_t>(style);
            if (marker >= 0 && marker <= 10) curve.marker = static_cast<uint8_t>(marker);
            if (type >= 0 && type <= 3) curve.graphType = static_cast<uint8_t>(type);
            // Surplus values of the longer list are ignored: five x values and three y values give
            // three points.
            const size_t n = std::min(x.size(), y.size());
            for (size_t p = 0; p < n; ++p) curve.points.emplace_back(x[p], y[p]);
            points += n;
            graph->curves.push_back(std::move(curve));
        }
        // Each curve that is kept adds at least one point, so zero here means that no curve was
        // kept.
        if (points == 0) continue;
        CUDRSubReport::SItem item;
        item.graph = std::move(graph);
        out.push_back(std::move(item));
    }
}

// Turns each filled tabular report into one item that holds all its tables. The cells are stored
// by column, as the script gave them, and the columns of a table may differ in length.
void ReadTables(PyObject* list, const CStr& name, const CStr& prefix,
                std::vector<CUDRSubReport::SItem>& out) {
    CReadBack rb(name, list);
    rb.List(list, "the list of tabular reports");
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        rb.SetEntry(i);
        PyObject* t = rb.Dict(PyList_GetItem(list, i), "a tabular report");
        if (PyDict_Size(t) == 0) continue;
        const CStr title =
            rb.Text(rb.Key(t, "title", "the tabular report"), "the tabular report's \"title\"");
        PyObject* tables =
            rb.List(rb.Key(t, "tables", "the tabular report"), "the tabular report's \"tables\"");
        if (title.IsEmpty() || PyList_Size(tables) == 0) continue;
        auto report = std::make_shared<SUDRTable>();
        report->title = prefix + title;
        size_t values = 0;
        for (Py_ssize_t k = 0; k < PyList_Size(tables); ++k) {
            PyObject* e = rb.Dict(PyList_GetItem(tables, k), "a table");
            if (PyDict_Size(e) == 0) continue;
            SUDRTable::STable table;
            table.name = rb.Text(rb.Key(e, "name", "the table"), "the table's \"name\"");
            PyObject* columns =
                rb.List(rb.Key(e, "columns", "the table"), "the table's \"columns\"");
            if (table.name.IsEmpty() || PyList_Size(columns) == 0) continue;
            for (Py_ssize_t c = 0; c < PyList_Size(columns); ++c) {
                PyObject* col = rb.List(PyList_GetItem(columns, c), "a table column");
                // An empty column is left out, so the columns after it move up: of three columns
                // with the second empty, two remain.
                if (PyList_Size(col) == 0) continue;
                std::vector<CStr> cells;
                for (Py_ssize_t r = 0; r < PyList_Size(col); ++r)
                    cells.push_back(rb.Cell(PyList_GetItem(col, r), "a table cell"));
                // The count runs over all tables of the report. A table whose columns are all
                // empty is therefore still kept beside a table with cells, but a report without a
                // single cell is dropped below.
                values += cells.size();
                table.columns.push_back(std::move(cells));
            }
            report->tables.push_back(std::move(table));
        }
        if (values == 0) continue;
        CUDRSubReport::SItem item;
        item.table = std::move(report);
        out.push_back(std::move(item));
    }
}

// Turns each filled summary report into one item; its sections pair labels and values by position.
void ReadSummaries(PyObject* list, const CStr& name, const CStr& prefix,
                   std::vector<CUDRSubReport::SItem>& out) {
    CReadBack rb(name, list);
    rb.List(list, "the list of summary reports");
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        rb.SetEntry(i);
        PyObject* s = rb.Dict(PyList_GetItem(list, i), "a summary report");
        if (PyDict_Size(s) == 0) continue;
        const CStr title =
            rb.Text(rb.Key(s, "title", "the summary report"), "the summary report's \"title\"");
        PyObject* sections = rb.List(rb.Key(s, "summaries", "the summary report"),
                                     "the summary report's \"summaries\"");
        if (title.IsEmpty() || PyList_Size(sections) == 0) continue;
        auto report = std::make_shared<SUDRSummary>();
        report->title = prefix + title;
        size_t pairs = 0;
        for (Py_ssize_t k = 0; k < PyList_Size(sections); ++k) {
            PyObject* e = rb.Dict(PyList_GetItem(sections, k), "a summary section");
            if (PyDict_Size(e) == 0) continue;
            SUDRSummary::SSection section;
            section.name =
                rb.Text(rb.Key(e, "name", "the summary section"), "the section's \"name\"");
            PyObject* labels =
                rb.List(rb.Key(e, "labels", "the summary section"), "the section's \"labels\"");
            PyObject* values =
                rb.List(rb.Key(e, "values", "the summary section"), "the section's \"values\"");
            if (section.name.IsEmpty() || PyList_Size(labels) == 0 || PyList_Size(values) == 0)
                continue;
            // A label without a value, or a value without a label, is dropped: three labels and
            // two values give two rows.
            const Py_ssize_t n = std::min(PyList_Size(labels), PyList_Size(values));
            for (Py_ssize_t r = 0; r < n; ++r)
                section.rows.emplace_back(rb.Cell(PyList_GetItem(labels, r), "a summary label"),
                                          rb.Cell(PyList_GetItem(values, r), "a summary value"));
            pairs += static_cast<size_t>(n);
            report->sections.push_back(std::move(section));
        }
        // A kept section has at least one row, so this is zero only when every section was
        // skipped.
        if (pairs == 0) continue;
        CUDRSubReport::SItem item;
        item.summary = std::move(report);
        out.push_back(std::move(item));
    }
}

// One control declaration into the set; false when it stopped early (no kind, a value of a
// kind that cannot be taken), which is no error.
bool ReadControl(const CReadBack& rb, PyObject* d, CUDRControlSet& set) {
    PyObject* typeObj = rb.Key(d, "type", "the control");
    const std::string type = rb.Text(typeObj, "the control's \"type\"").ToUtf8();
    const int32_t kind = UDRControlKindFromText(type);
    // A type text that maps to no kind ends the declaration before anything is created in the set.
    if (kind == kUDRNoKind) return false;
    const CStr id = rb.Text(rb.Key(d, "id", "the control"), "the control's \"id\"");
    CStr subtype;
    if (kind == kUDRSample)
        subtype =
            rb.Text(rb.Key(d, "subtype", "the sample control"), "the sample control's \"subtype\"");
    bool created = false;
    // The first declaration of an id creates the control. When the id is already in the set, from
    // an earlier declaration or from the sets the run started with, the existing control gets the
    // new values. The subtype of a sample control is set at creation only.
    if (!set.FindControl(id)) {
        CUDRControl* c = set.CreateControl(kind, id);
        if (kind == kUDRSample) c->subtype = subtype;
        created = true;
    }
    CUDRControl* c = set.FindControl(id);
    // An id that already belongs to a control of another kind keeps that control unchanged: the
    // values declared now are still checked for their types, but not stored.
    const bool same = c && c->kind == kind;
    const std::string what = "the " + type + " control \"" + id.ToUtf8() + "\"";
    switch (kind) {
        case kUDRText:
        case kUDRStatic: {
            CStr v = rb.Text(rb.Key(d, "value", what), what + "'s \"value\"");
            if (same) c->value = v;
            break;
        }
        case kUDRFileSelect: {
            CStr v = rb.Text(rb.Key(d, "value", what), what + "'s \"value\"");
            CStr label = rb.Text(rb.Key(d, "label", what), what + "'s \"label\"");
            CStr def = rb.Text(rb.Key(d, "default description", what),
                               what + "'s \"default description\"");
            if (same) {
                c->value = v;
                c->label = label;
                c->defaultDescription = def;
            }
            break;
        }
        case kUDRSubDialog: {
            CStr label = rb.Text(rb.Key(d, "label", what), what + "'s \"label\"");
            CStr controls = rb.Text(rb.Key(d, "controls", what), what + "'s \"controls\"");
            if (same) {
                c->label = label;
                c->controls = controls;
            }
            break;
        }
        case kUDRCheckBox: {
            const bool v = rb.Flag(rb.Key(d, "value", what), what + "'s \"value\"");
            if (same) c->checked = v;
            break;
        }
        case kUDRSample: {
            PyObject* v = rb.Key(d, "value", what);
            // A value that is not a dictionary ends the declaration without a message; the
            // numeric, list box and model kinds below treat an unsuitable value in the same way.
            if (!PyDict_Check(v)) return false;
            CStr label = rb.Text(rb.Key(d, "label", what), what + "'s \"label\"");
            CStr def = rb.Text(rb.Key(d, "default description", what),
                               what + "'s \"default description\"");
            if (same) {
                // The declared values replace the sample file chosen before. The texts, numbers
                // and lists are merged by key: a key that the dictionary does not name keeps its
                // earlier value.
                c->sampleFile.Empty();
                c->label = label;
                // Starts as the default description; a "sample description" in the dictionary that
                // is not empty replaces it in the loop below.
                c->description = def;
                PyObject *key = nullptr, *value = nullptr;
                Py_ssize_t pos = 0;
                // PyDict_Next gives borrowed references and needs a dictionary that does not
                // change during the loop, so the body only reads from it.
                while (PyDict_Next(v, &pos, &key, &value)) {
                    const std::string k = rb.Text(key, what + "'s sample key").ToUtf8();
                    // The type of the value decides which map takes it: a text, a number (a bool
                    // counts as 1 or 0) or a list of numbers. Values of other types are ignored.
                    if (PyUnicode_Check(value)) {
                        CStr text = rb.Text(value, what + "'s sample text");
                        c->texts[k] = text;
                        if (k == "sample description" && !text.IsEmpty()) c->description = text;
                    } else if (rb.IsNumber(value)) {
                        c->numbers[k] = rb.Number(value, what + "'s sample value");
                    } else if (PyList_Check(value)) {
                        c->lists[k] = rb.Numbers(value, what + "'s sample list");
                    }
                }
            }
            break;
        }
        case kUDRNumeric: {
            PyObject* v = rb.Key(d, "value", what);
            if (!rb.IsNumber(v)) return false;
            const double value = rb.Number(v, what + "'s \"value\"");
            // The range used unless both ends are numbers. One end alone is not enough: min 0 with
            // max None gives -1000 to 1000. The value itself is not limited to the range here.
            double low = -1000.0, high = 1000.0;
            PyObject* mn = rb.Key(d, "min", what);
            PyObject* mx = rb.Key(d, "max", what);
            if (rb.IsNumber(mn) && rb.IsNumber(mx)) {
                low = rb.Number(mn, what + "'s \"min\"");
                high = rb.Number(mx, what + "'s \"max\"");
            }
            CStr label = rb.Text(rb.Key(d, "label", what), what + "'s \"label\"");
            if (same) {
                c->label = label;
                c->minimum = low;
                c->maximum = high;
                c->number = value;
                c->units = CStr(u"degrees");
            }
            break;
        }
        case kUDRListBox: {
            PyObject* v = rb.Key(d, "value", what);
            if (!PyList_Check(v)) return false;
            CStr label = rb.Text(rb.Key(d, "label", what), what + "'s \"label\"");
            if (same) {
                c->label = label;
                // The declared items replace the old ones as a whole, so checks the user set
                // earlier survive only if the script hands them back.
                c->items.clear();
                for (Py_ssize_t i = 0; i < PyList_Size(v); ++i) {
                    PyObject* e = PyList_GetItem(v, i);
                    // An item that is not a tuple is skipped, but a tuple with fewer than two
                    // elements is an error.
                    if (!PyTuple_Check(e)) continue;
                    if (PyTuple_Size(e) < 2)
                        rb.Fail(what + "'s items must be pairs of a text and a check.");
                    SUDRListItem item;
                    item.text = rb.Text(PyTuple_GetItem(e, 0), what + "'s item text");
                    item.checked = rb.Flag(PyTuple_GetItem(e, 1), what + "'s item check");
                    c->items.push_back(item);
                }
            }
            break;
        }
        case kUDRDFTModel: {
            PyObject* v = rb.Key(d, "value", what);
            if (!PyDict_Check(v)) return false;
            if (same) {
                // Reset first, so an empty dictionary means that no model is chosen and no numbers
                // of an earlier one remain.
                c->model = SUDRDFTModelValues();
                // This key tells a filled model from an empty one; once it is there, all the other
                // model keys are required too.
                if (PyDict_GetItemString(v, "rho min")) {
                    SUDRDFTModelValues& m = c->model;
                    m.identifier =
                        rb.Text(rb.Key(v, "identifier", what), what + "'s \"identifier\"");
                    m.gas = rb.Text(rb.Key(v, "gas", what), what + "'s \"gas\"");
                    m.bathTemperature = rb.Number(rb.Key(v, "bath temperature", what),
                                                  what + "'s \"bath temperature\"");
                    // Any type other than "dft" counts as not DFT, and any geometry other than
                    // "slit" as not slit. ControlValue writes "classical" and "cylinder" for these
                    // cases, so its output reads back to the same flags.
                    m.notDft = rb.Text(rb.Key(v, "type", what), what + "'s \"type\"") != u"dft";
                    m.notSlit =
                        rb.Text(rb.Key(v, "geometry", what), what + "'s \"geometry\"") != u"slit";
                    m.rhoMin = rb.Number(rb.Key(v, "rho min", what), what + "'s \"rho min\"");
                    m.pressures =
                        rb.Numbers(rb.Key(v, "pressures", what), what + "'s \"pressures\"");
                    m.poreWidths = rb.Numbers(rb.Key(v, "widths", what), what + "'s \"widths\"");
                    PyObject* kernel = rb.List(rb.Key(v, "kernel", what), what + "'s \"kernel\"");
                    const Py_ssize_t n = PyList_Size(kernel);
                    if (n > 0) {
                        PyObject* row0 = rb.List(PyList_GetItem(kernel, 0), what + "'s kernel row");
                        // The first row sets the width, which keeps the kernel rectangular. With a
                        // first row of 3, a row of 5 is cut to 3 and a row of 2 is an error.
                        const Py_ssize_t cols = PyList_Size(row0);
                        for (Py_ssize_t r = 0; r < n; ++r) {
                            std::vector<double> row =
                                rb.Numbers(PyList_GetItem(kernel, r), what + "'s kernel row");
                            if (static_cast<Py_ssize_t>(row.size()) < cols)
                                rb.Fail(what + "'s kernel rows must all be as long as the first.");
                            row.resize(static_cast<size_t>(cols));
                            m.kernel.push_back(std::move(row));
                        }
                    }
                }
            }
            c->sampleId = same ? rb.Text(rb.Key(d, "sample id", what), what + "'s \"sample id\"")
                               : c->sampleId;
            break;
        }
        case kUDRGraphBars: {
            PyObject* v = rb.Key(d, "value", what);
            if (!PyTuple_Check(v) || PyTuple_Size(v) < 1)
                rb.Fail(what + "'s \"value\" must be a tuple of two ends.");
            PyObject* a = PyTuple_GetItem(v, 0);
            // A low end that is no number leaves the stored bars as they are. (None, None), which
            // ControlValue writes for a control without bars, comes through here; the control
            // still joins the order below.
            if (!rb.IsNumber(a)) break;
            if (PyTuple_Size(v) < 2) rb.Fail(what + "'s \"value\" must be a tuple of two ends.");
            PyObject* b = PyTuple_GetItem(v, 1);
            if (!same) break;
            const double av = rb.Number(a, what + "'s low end");
            // Two numbers give mode 1 with the ends sorted, so (5, 2) is stored as low 2 and high
            // 5. A high end that is no number gives mode 2, in which only low is set.
            if (rb.IsNumber(b)) {
                const double bv = rb.Number(b, what + "'s high end");
                c->mode = 1;
                c->low = std::min(av, bv);
                c->high = std::max(av, bv);
            } else {
                c->mode = 2;
                c->low = av;
            }
            break;
        }
        default:
            break;
    }
    // Done last, so a declaration that stopped early does not enter the order. A control that
    // already existed keeps its place and is not added twice.
    if (created) set.AppendToOrder(id);
    return true;
}

// Reads the declared control sets into first and second, which already hold the controls from
// before the run; controls with known ids are updated, new ones added, and none removed.
void ReadControlSets(PyObject* list, const CStr& name, CUDRControlSet& first,
                     CUDRControlSet& second) {
    CReadBack rb(name, list);
    rb.List(list, "the list of control sets");
    const Py_ssize_t n = PyList_Size(list);
    for (Py_ssize_t i = 0; i < n; ++i) {
        rb.SetEntry(i);
        PyObject* e = rb.Dict(PyList_GetItem(list, i), "a control set entry");
        if (PyDict_Size(e) == 0) continue;
        PyObject* controls = rb.List(rb.Key(e, "control set", "the control set entry"),
                                     "the entry's \"control set\"");
        if (PyList_Size(controls) == 0) continue;
        // The position in the list decides, and skipped entries count: if entry 0 is empty, entry
        // 1 still goes to second. Every entry after the first goes to second.
        CUDRControlSet& set = i == 0 ? first : second;
        set.SetSetId(
            rb.Text(rb.Key(e, "set id", "the control set entry"), "the entry's \"set id\""));
        for (Py_ssize_t k = 0; k < PyList_Size(controls); ++k) {
            PyObject* d = rb.Dict(PyList_GetItem(controls, k), "a control declaration");
            if (PyDict_Size(d) == 0) continue;
            // The result is not needed: a declaration that stops early does not keep the following
            // ones from being read.
            ReadControl(rb, d, set);
        }
    }
}

// A control's value as a script reads it back.
PyObject* ControlValue(const CUDRControl& c) {
    // Returns a new reference that the caller must release. A text-like kind gives a str, a check
    // box a bool, a numeric control a float, and the kinds below their own forms.
    switch (c.kind) {
        case kUDRText:
        case kUDRStatic:
        case kUDRFileSelect:
            return ToPyText(c.value);
        case kUDRCheckBox:
            return PyBool_FromLong(c.checked ? 1 : 0);
        case kUDRNumeric:
            return PyFloat_FromDouble(c.number);
        case kUDRListBox: {
            PyObject* list = PyList_New(0);
            for (const auto& item : c.items) {
                CPyRef text(ToPyText(item.text));
                // The "O" format adds its own reference, so Py_True and Py_False can be passed as
                // they are, and PyList_Append adds another for the list; the local references can
                // go at the end of each pass.
                CPyRef pair(Py_BuildValue("(OO)", text.get(), item.checked ? Py_True : Py_False));
                if (pair) PyList_Append(list, pair.get());
            }
            return list;
        }
        case kUDRGraphBars:
            // Mode 1 gives both ends, mode 2 gives the low end and None, any other mode (None,
            // None). ReadControl accepts all three forms.
            if (c.mode == 1) return Py_BuildValue("(dd)", c.low, c.high);
            if (c.mode == 2) return Py_BuildValue("(dO)", c.low, Py_None);
            return Py_BuildValue("(OO)", Py_None, Py_None);
        case kUDRDFTModel: {
            // The chosen model in the form the declaration reads back: a script computes with
            // its pressures, widths and kernel. Nothing chosen: an empty dictionary.
            const SUDRDFTModelValues& m = c.model;
            if (m.identifier.IsEmpty()) return PyDict_New();
            CPyRef identifier(ToPyText(m.identifier)), gas(ToPyText(m.gas));
            CPyRef pressures(ToPyList(m.pressures)), widths(ToPyList(m.poreWidths));
            CPyRef kernel(PyList_New(0));
            for (const auto& row : m.kernel) {
                CPyRef r(ToPyList(row));
                if (kernel && r) PyList_Append(kernel.get(), r.get());
            }
            if (!identifier || !gas || !pressures || !widths || !kernel) return nullptr;
            // The keys are the ones ReadControl looks up for this kind, "rho min" among them,
            // which marks the model as filled; the two places must change together.
            return Py_BuildValue("{s:O,s:O,s:d,s:s,s:s,s:d,s:O,s:O,s:O}", "identifier",
                                 identifier.get(), "gas", gas.get(), "bath temperature",
                                 m.bathTemperature, "type", m.notDft ? "classical" : "dft",
                                 "geometry", m.notSlit ? "cylinder" : "slit", "rho min", m.rhoMin,
                                 "pressures", pressures.get(), "widths", widths.get(), "kernel",
                                 kernel.get());
        }
        case kUDRSample: {
            PyObject* d = PyDict_New();
            // All three maps go into one flat dictionary. Should a key be in more than one, the
            // later write wins: a list over a text, a text over a number.
            for (const auto& [k, v] : c.numbers) {
                CPyRef f(PyFloat_FromDouble(v));
                PyDict_SetItemString(d, k.c_str(), f.get());
            }
            for (const auto& [k, v] : c.texts) {
                CPyRef t(ToPyText(v));
                PyDict_SetItemString(d, k.c_str(), t.get());
            }
            for (const auto& [k, v] : c.lists) {
                CPyRef l(ToPyList(v));
                PyDict_SetItemString(d, k.c_str(), l.get());
            }
            return d;
        }
        default:
            // Kinds without a value of their own, such as the sub-dialog, end here.
            return PyDict_New();
    }
}

// Builds the "control" parameter: a list with one dictionary per set that has controls, holding
// its "set id" and its "control set" of id, type and value entries in display order. A set without
// controls adds no entry. Returns a new reference.
PyObject* ControlList(const CUDRControlSet& first, const CUDRControlSet& second) {
    PyObject* list = PyList_New(0);
    for (const CUDRControlSet* set : {&first, &second}) {
        const auto controls = set->OrderedControls();
        if (controls.empty()) continue;
        CPyRef entries(PyList_New(0));
        for (const CUDRControl* c : controls) {
            CPyRef id(ToPyText(c->identifier));
            CPyRef value(ControlValue(*c));
            CPyRef d(Py_BuildValue("{s:O,s:s,s:O}", "id", id.get(), "type",
                                   UDRControlKindText(c->kind), "value", value.get()));
            if (d) PyList_Append(entries.get(), d.get());
        }
        CPyRef setId(ToPyText(set->GetSetId()));
        CPyRef entry(
            Py_BuildValue("{s:O,s:O}", "set id", setId.get(), "control set", entries.get()));
        if (entry) PyList_Append(list, entry.get());
    }
    return list;
}

// Takes the pending Python error and formats it as Python would print it. The error is no longer
// set afterwards, so this can be called only once per failure.
CStr TracebackText() {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    // PyErr_Fetch clears the error and passes ownership of the three objects to the caller, hence
    // the CPyRef holders below. Normalizing makes value a real exception instance, which the
    // traceback module needs.
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    CPyRef t(type), v(value), b(tb);
    // The fetched exception does not carry its traceback by itself; it has to be attached.
    if (b) PyException_SetTraceback(v.get(), b.get());
    CPyRef module(PyImport_ImportModule("traceback"));
    CPyRef lines(module ? PyObject_CallMethod(module.get(), "format_exception", "OOO",
                                              t ? t.get() : Py_None, v ? v.get() : Py_None,
                                              b ? b.get() : Py_None)
                        : nullptr);
    CPyRef empty(PyUnicode_FromString(""));
    CPyRef joined(lines && empty ? PyUnicode_Join(empty.get(), lines.get()) : nullptr);
    // The buffer belongs to joined, so it must be copied before that reference goes. If any step
    // since the import failed, this is null and the fixed text is used instead.
    const char* utf8 = joined ? PyUnicode_AsUTF8(joined.get()) : nullptr;
    if (!utf8) {
        PyErr_Clear();
        return CStr(u"UDR - Error while attempting to create error message.");
    }
    CStr text = CStr::FromUtf8(utf8);
    // The error text uses Windows line ends, so each "\n" of Python's output becomes "\r\n".
    text.Replace(CStr(u"\n"), CStr(u"\r\n"));
    return text;
}

// Reads what was collected in a stream object of the module. A missing or false stream, a failing
// getvalue or an unreadable text gives an empty string. The failure paths clear the Python error,
// so an error that is still needed must be fetched before this is called.
CStr StreamText(PyObject* module, const char* name) {
    CPyRef stream(PyObject_GetAttrString(module, name));
    if (!stream || PyObject_IsTrue(stream.get()) != 1) {
        PyErr_Clear();
        return CStr();
    }
    CPyRef value(PyObject_CallMethod(stream.get(), "getvalue", nullptr));
    if (!value || !PyUnicode_Check(value.get())) {
        PyErr_Clear();
        return CStr();
    }
    const char* utf8 = PyUnicode_AsUTF8(value.get());
    if (!utf8) {
        PyErr_Clear();
        return CStr();
    }
    return CStr::FromUtf8(utf8);
}

}  // namespace

// Returns a new reference, or null with a Python error set when the list cannot be made.
PyObject* ToPyList(const std::vector<double>& values) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
    if (!list) return nullptr;
    // PyList_SetItem takes over the reference to the new float, so it must not be released here.
    for (size_t i = 0; i < values.size(); ++i)
        PyList_SetItem(list, static_cast<Py_ssize_t>(i), PyFloat_FromDouble(values[i]));
    return list;
}

// Returns a new reference. The size is passed on, so a text with an embedded zero character is not
// cut short.
PyObject* ToPyText(const CStr& text) {
    const std::string utf8 = text.ToUtf8();
    return PyUnicode_FromStringAndSize(utf8.data(), static_cast<Py_ssize_t>(utf8.size()));
}

CUDRScript::CUDRScript(std::shared_ptr<CUDRSubReport> subReport, const CStr& titlePrefix,
                       const CStr& scriptText, const CStr& scriptName)
    : m_subReport(std::move(subReport)),
      m_titlePrefix(titlePrefix),
      m_script(scriptText),
      m_scriptName(scriptName) {}

// Uses m_textMutex and not the mutex that Run holds for the whole script, so a caller can read the
// text while a script is still running.
CStr CUDRScript::GetErrorText() const {
    std::lock_guard<std::recursive_mutex> lock(m_textMutex);
    return m_errorText;
}

// After the job was abandoned the text is frozen: the message RunJob left must not be replaced by
// that of a script that ends late.
void CUDRScript::SetErrorText(const CStr& text) {
    std::lock_guard<std::recursive_mutex> lock(m_textMutex);
    if (!m_abandoned) m_errorText = text;
}

// Moves the items into the sub-report. The flag is tested and the items are added under one lock,
// so the job cannot be marked abandoned halfway through.
void CUDRScript::Commit(std::vector<CUDRSubReport::SItem>& items) {
    std::lock_guard<std::recursive_mutex> lock(m_textMutex);
    // A caller that gave up waiting reads the sub-report already: a late run leaves it alone.
    if (m_abandoned || !m_subReport) return;
    for (auto& item : items) m_subReport->Items().push_back(std::move(item));
}

// Gives the run its starting values, which the script sees as the "control" parameter. No lock is
// taken, so this belongs before the job starts. After a successful run the members hold the sets
// as the script left them.
void CUDRScript::SetControlSets(const CUDRControlSet& first, const CUDRControlSet& second) {
    m_first = first;
    m_second = second;
}

// Holds the mutex through the whole run, from the parameters to the commit.
bool CUDRScript::Run() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return RunPython();
}

// An empty name switches the state file off, whatever read says. With a name the file is always
// written, and read controls only whether it is read first.
void CUDRScript::SetStateFile(const CStr& folder, const CStr& name, bool read) {
    m_stateFolder = folder;
    m_stateName = name;
    m_readState = read;
}

// Returns true only when the script ended without an error, wrote nothing to its error stream and
// all its outputs were read. Most failures leave an error page in the sub-report; a false result
// from FillParameters, a false module or a zero from _Initialize ends the run without one.
bool CUDRScript::RunPython() {
    CStr outputText, errorStream;
    // Everything read back is kept here until the whole run has been checked: a failed run
    // hands on nothing half read.
    std::vector<CUDRSubReport::SItem> items;
    CUDRControlSet first = m_first, second = m_second;
    // Sets the error text, commits one error page and returns false, so that a caller can write
    // "return fail(...)". The two streams are captured by reference: they are empty until the
    // script has run and must be filled before this is called to appear on the page.
    auto fail = [&](const CStr& text) {
        SetErrorText(text);
        auto output = std::make_shared<SUDROutput>();
        output->title = m_titlePrefix + CStr::CStrFromResource(kMsgUDRErrorOutputTitle);
        output->output = outputText;
        output->error = errorStream;
        output->combined = outputText + errorStream + text;
        CUDRSubReport::SItem item;
        item.output = std::move(output);
        std::vector<CUDRSubReport::SItem> one;
        one.push_back(std::move(item));
        Commit(one);
        return false;
    };

    CPyRef params(PyDict_New());
    CPyRef dataType(ToPyText(GetDataType()));
    if (!params || !dataType || PyDict_SetItemString(params.get(), "DataType", dataType.get()) < 0)
        return fail(TracebackText());
    // Not treated as a script failure: the run ends with neither an error text nor an error page
    // from here.
    if (!FillParameters(params.get())) {
        PyErr_Clear();
        return false;
    }
    {
        CPyRef controls(ControlList(m_first, m_second));
        // Without a state file the control object neither reads nor writes one.
        const bool stateFile = !m_stateName.IsEmpty();
        const std::string folder = m_stateFolder.ToUtf8(), name = m_stateName.ToUtf8();
        CPyRef notify(Py_BuildValue("{s:O,s:O,s:O,s:s,s:s}", "do print", Py_False, "do read state",
                                    stateFile && m_readState ? Py_True : Py_False, "do write state",
                                    stateFile ? Py_True : Py_False, "save directory",
                                    folder.c_str(), "save name", name.c_str()));
        CPyRef controlKey(PyUnicode_FromString("control")),
            notifyKey(PyUnicode_FromString("notify"));
        // PyDict_SetDefault keeps a "control" or "notify" entry that FillParameters has already
        // put in; these are used only where it did not. The dictionary holds its own references,
        // so the local ones may end with this block.
        if (!controls || !notify || !controlKey || !notifyKey ||
            !PyDict_SetDefault(params.get(), controlKey.get(), controls.get()) ||
            !PyDict_SetDefault(params.get(), notifyKey.get(), notify.get()))
            return fail(TracebackText());
    }
    PyObject* modules = PyImport_GetModuleDict();
    // Executing code under a module name that is already loaded reuses the old module and its
    // namespace. Without this removal, names left by an earlier script would be visible to the
    // next one.
    if (PyDict_GetItemString(modules, "qvx")) PyDict_DelItemString(modules, "qvx");

    // Both parts are compiled as one source, so they share one namespace and can use each other's
    // names.
    std::string source = QvxReportInterfaceSource();
    source += QvxControlInterfaceSource();
    CPyRef code(Py_CompileString(source.c_str(), "qvx", Py_file_input));
    if (!code) return fail(TracebackText());
    CPyRef module(PyImport_ExecCodeModuleEx("qvx", code.get(), "qvx"));
    if (!module) return fail(TracebackText());
    if (PyObject_IsTrue(module.get()) != 1) return false;

    CPyRef listType(PyObject_GetAttrString(module.get(), "_OutputList"));
    if (!listType) return fail(TracebackText());
    // The same list objects go to the module and are read after the script. They are held here, so
    // they stay alive even if the script rebinds the module's names. CReadBack asks them for
    // line_of in its messages.
    CPyRef graphs(PyObject_CallNoArgs(listType.get()));
    CPyRef tables(PyObject_CallNoArgs(listType.get()));
    CPyRef summaries(PyObject_CallNoArgs(listType.get()));
    CPyRef controlSets(PyObject_CallNoArgs(listType.get()));
    if (!graphs || !tables || !summaries || !controlSets) return fail(TracebackText());
    CPyRef init(PyObject_CallMethod(module.get(), "_Initialize", "OOOOO", graphs.get(),
                                    tables.get(), summaries.get(), controlSets.get(),
                                    params.get()));
    if (!init) return fail(TracebackText());
    // Only an integer 0 (or False) stops the run quietly; None or any other result lets it go on.
    if (PyLong_Check(init.get()) && PyLong_AsLong(init.get()) == 0) return false;

    // The script is evaluated in the module's own dictionary and so sees the interface names
    // without an import. The reference is borrowed from module, which must stay alive until the
    // end.
    PyObject* globals = PyModule_GetDict(module.get());
    const std::string script = m_script.ToUtf8();
    const std::string fileName = m_scriptName.ToUtf8();
    // The script's name is given as the file name, so tracebacks show it. A syntax error is found
    // here, before any line of the script runs and before BeginScript.
    CPyRef scriptCode(Py_CompileString(script.c_str(), fileName.c_str(), Py_file_input));
    if (!scriptCode) return fail(TracebackText());
    CPyManager::Instance().BeginScript(this);
    CPyRef result(PyEval_EvalCode(scriptCode.get(), globals, globals));
    // Called before the result is looked at, so a script that raised is ended as well and
    // BeginScript always gets its counterpart.
    bool stopped = CPyManager::Instance().EndScript();
    // A stop that reached the worker as the script ended is taken here.
    if (stopped && result && PyErr_CheckSignals() != 0) result = CPyRef();
    if (!result) {
        // The traceback comes first because StreamText may clear the pending error. The streams
        // are read afterwards, so the error page also shows what the script printed before it
        // failed.
        const CStr traceback = TracebackText();
        outputText = StreamText(module.get(), "_stdout");
        errorStream = StreamText(module.get(), "_stderr");
        return fail(traceback);
    }
    // The script finished although a stop was requested, so an error left over from the stop must
    // not count against it.
    if (stopped) PyErr_Clear();

    outputText = StreamText(module.get(), "_stdout");
    errorStream = StreamText(module.get(), "_stderr");
    CStr lastError;
    // An error can still be pending although the script returned a result; the text is then taken
    // from the module's _lastError and not from the error itself.
    if (PyErr_Occurred()) {
        PyErr_Clear();
        CPyRef last(PyObject_GetAttrString(module.get(), "_lastError"));
        if (last && PyUnicode_Check(last.get()))
            lastError = CStr::FromUtf8(PyUnicode_AsUTF8(last.get()));
        PyErr_Clear();
    }
    // Any text on the error stream fails the run, even if the script reached its end: its graphs,
    // tables and controls are not read. The error page is built here and not by fail, so
    // GetErrorText is left as it was.
    if (!errorStream.IsEmpty() || !lastError.IsEmpty()) {
        auto output = std::make_shared<SUDROutput>();
        output->title = m_titlePrefix + CStr::CStrFromResource(kMsgUDRErrorOutputTitle);
        output->output = outputText;
        output->error = errorStream;
        output->combined = outputText + errorStream + lastError;
        CUDRSubReport::SItem item;
        item.output = std::move(output);
        std::vector<CUDRSubReport::SItem> one;
        one.push_back(std::move(item));
        Commit(one);
        return false;
    }
    // All four lists are read before anything is committed. A wrong value in the last control set
    // therefore also holds back graphs that were read without trouble, and changes only the local
    // copies of the sets.
    try {
        ReadGraphs(graphs.get(), m_scriptName, m_titlePrefix, items);
        ReadTables(tables.get(), m_scriptName, m_titlePrefix, items);
        ReadSummaries(summaries.get(), m_scriptName, m_titlePrefix, items);
        ReadControlSets(controlSets.get(), m_scriptName, first, second);
    } catch (const SReadBackError& e) {
        PyErr_Clear();
        return fail(e.text);
    }
    // Catches a Python error that a reading step left behind without throwing.
    if (PyErr_Occurred()) return fail(TracebackText());
    Commit(items);
    std::lock_guard<std::recursive_mutex> lock(m_textMutex);
    // A caller that gave up may already be using the sets, so a late run does not replace them.
    if (!m_abandoned) {
        m_first = first;
        m_second = second;
    }
    return true;
}

// Runs the job through the manager and waits. For kAbandoned the script is still running after its
// limit; for kHostBusy it was never started, because an earlier one still occupies the
// interpreter. Both leave a message on the job, and the caller gets the manager's result
// unchanged.
CPyManager::EWaitResult CUDRScript::RunJob(const std::shared_ptr<CUDRScript>& job) {
    // The job is passed as a shared pointer, since a script that overruns its limit may still need
    // it after this function has returned.
    const auto result = CPyManager::Instance().RunAndWait(job, job->Done());
    if (result == CPyManager::kAbandoned || result == CPyManager::kHostBusy) {
        CWideFormat f = MakeFormat(
            result == CPyManager::kAbandoned
                ? u"The script \"%s\" did not stop after its time limit of %g s; the scripts that "
                  u"follow it wait until it ends."
                : u"The script \"%s\" was not run: the Python interpreter is still busy with an "
                  u"earlier script that did not stop after its time limit of %g s.");
        f % job->m_scriptName.ToWide() % CPyManager::Instance().GetTimeLimit();
        // Must come before the flag is set, because SetErrorText ignores any text once the job is
        // abandoned.
        job->SetErrorText(CStr(f));
        std::lock_guard<std::recursive_mutex> lock(job->m_textMutex);
        // From here on Commit, SetErrorText and the update of the control sets in RunPython do
        // nothing, so the caller can read the job's results while the script is still running.
        job->m_abandoned = true;
    }
    return result;
}
