// The script interface module "qvx" as Python source. The program compiles it anew for every run,
// so none of its state (the counters of the limits, the parameters, the last error) survives
// from one script to the next.
#include "desktop/python/qvx_module.h"

namespace {

// The report interface: graphs, tables, summaries and the sample's data.
constexpr const char* kReportInterface = R"PY(# Version 0 : Prototyping.
# Version 1 : Initial implementation.
import sys
import io
import re
import logging
import traceback
import ast
import numpy as np
import pprint as pp
import os.path
import math

_MAX_PLOTS = 8 + 1
_MAX_OVERLAYS = 8
_MAX_TABLE_COL = 8
_MAX_TABLE_COL_LEN = 8000
_MAX_SUMMARY_LEN = 8000
_MAX_GRAPHS = 10
_MAX_TABLES = 10
_MAX_SUMMARIES = 10

_QVX_TYPE_PHYSISORPTION = "Physisorption"
_QVX_TYPE_CHEMISORPTION = "Chemisorption"
_QVX_TYPE_DYNAMIC_CHEMISORPTION = "Dynamic Analysis"
_QVX_TYPE_HGPOROSIMETRY = "HgPorosimetry"
_QVX_TYPE_MULTITYPE = "MultiType"

_QVX_BAD_LOGGER_ARGUMENTS = "Could not initialize logger because of bad argument for the log level."
_QVX_ERROR_INVALID_INSTRUMENT = "A python call has been made which is not supported by a '%s' sample."
_QVX_ERROR_GRAPH_BAD_DATATYPE = "Graphical report title and labels must be convertible to strings; x- and y-data must be convertible to lists of floats; flags must be convertible to bools."
_QVX_ERROR_GRAPH_BAD_ARGTYPE = "Graph (x, y) arguments must be convertible to lists of floats."
_QVX_ERROR_GRAPH_BAD_ARGLEN = "Graph (x, y) data must contain 1 or more values and must be of the same length."
_QVX_ERROR_GRAPH_BAD_ARGLEN_1 = "Graph (x, y) data must contain 1 or more values."
_QVX_ERROR_GRAPH_BAD_ARGLEN_2 = "Graph (x, y) data must be of the same length."
_QVX_ERROR_GRAPH_BAD_OVERLAY_MAX = "Graphical reports are limited to %s data sets." % _MAX_PLOTS
_QVX_ERROR_GRAPH_TOO_MANY = "Maximum number of graphical reports is %s." % _MAX_GRAPHS
_QVX_ERROR_GRAPH_BAD_ADD = "Could not access a graphical report when graph.add() or graph.addyy() was called; create a graphical report before adding graph data."
_QVX_ERROR_GRAPH_CREATE = "Error creating graph."
_QVX_ERROR_GRAPH_BAD_COLOR = "Graph color must be specified as an HTML hex code string (e.g., '#4169e1') or a three-element list or tuple (e.g., [65,105,225])."
_QVX_ERROR_GRAPH_BAD_LINESTYLE = "Graph line style must be one of the specified style strings (e.g., '-', '--', '.', '-.', '-..')."
_QVX_ERROR_GRAPH_BAD_MARKER = "Graph marker style must be one of the specified style strings (e.g., '+', 'o', 'x', '^', 'v', 's', 'd', '8', '~')."
_QVX_ERROR_GRAPH_BAD_GRAPHTYPE = "Graph type must be one of the specified type strings (e.g., 'curve', 'points', 'both', 'hist')."
_QVX_ERROR_TABLE_BAD_DATATYPE = "Tabular report title, table names, and column headers must be convertible to strings; column data must be convertible to a list of strings."
_QVX_ERROR_TABLE_BAD_ARGTYPE = "Table column arguments must be convertible to a list of strings."
_QVX_ERROR_TABLE_BAD_ARGLEN = "Table columns must contain 1 or more values and must be of the same length."
_QVX_ERROR_TABLE_BAD_COL_MAX = "Tables are limited to %s columns." % _MAX_TABLE_COL
_QVX_ERROR_TABLE_BAD_COL_LEN = "Table columns are limited to %s values." % _MAX_TABLE_COL_LEN
_QVX_ERROR_TABLE_TOO_MANY = "Maximum number of tabular reports is %s." % _MAX_TABLES
_QVX_ERROR_TABLE_BAD_ADD = "Could not access a tabular report when table.add() was called; create a tabular report before adding tables."
_QVX_ERROR_TABLE_BAD_ADDCOLUMN = "Could not access a table when table.addcolumn() was called; create a table before adding table columns."
_QVX_ERROR_TABLE_CREATE = "Error creating table."
_QVX_ERROR_SUMMARY_BAD_DATATYPE = "Summary report title and summary section names must be convertible to strings; label and value arguments must be convertible to lists of strings."
_QVX_ERROR_SUMMARY_BAD_ARGTYPE = "Summary label and value arguments must be convertible to lists of strings."
_QVX_ERROR_SUMMARY_BAD_ARGLEN = "Summary labels and values must contain 1 or more values and must be of the same length."
_QVX_ERROR_SUMMARY_BAD_COL_LEN = "Summaries are limited to %s values." % _MAX_SUMMARY_LEN
_QVX_ERROR_SUMMARY_BAD_ADD = "Could not access a summary report when summary.add() was called; create a summary report before adding summary sections."
_QVX_ERROR_SUMMARY_TOO_MANY = "Maximum number of summary reports is %s." % _MAX_SUMMARIES
_QVX_ERROR_SUMMARY_CREATE = "Error creating summary."
_QVX_ERROR_ISOTHERM_BAD_ARG = "Isotherm (press_type='%s') was not expected in qvx.isotherm; press_type is 'rel' or 'abs'."
_QVX_ERROR_SAMPLEINFO_BAD_ARG = "Unidentified item keyword in qvx.sample_information.\nCall qvx.sample_information() with no arguments to see the available keywords'."
_QVX_ERROR_SAMPLEINFO_NAMED_ARG = "Overlay (overlay_number=%%s) was not expected in qvx.sample_information; overlay_number should be between 0 and %s," % _MAX_OVERLAYS
_QVX_ERROR_OVERLAY_NAMED_ARG = "Overlay (overlay_number=%%s, press_type='%%s') was not expected in qvx.overlay; overlay_number should be between 1 and %s, press_type should be 'rel' or 'abs'." % _MAX_OVERLAYS
_QVX_ERROR_IMPORT_NAMED_ARG = "Imported data (import_number=%%s) was not expected in qvx.imported_pore_data; import_number should be between 1 and %s. " % _MAX_OVERLAYS
_QVX_ERROR_ADSORPTIVES_NAMED_ARG = "Adsorptive data (overlay_number=%%s) was not expected in qvx.adsorptive_data; overlay_number should be between 0 and %s. " % _MAX_OVERLAYS
_QVX_ERROR_REPORT_BAD_SAMPLENUM = "Identifier (sample_number=%%s) was not expected in qvx.report; sample_number should be between 0 and %s. " % _MAX_OVERLAYS
_QVX_ERROR_CHEM_ISOTHERM_BAD_ARG = "Isotherm (branch='%s') was not expected in qvx.chem_isotherm; branch is 'primary', 'repeat' or 'difference'."
_QVX_ERROR_CHEM_ISOTHERM_BAD_ITEM = "The argument item='%s' was not expected in qvx.chem_isotherm; allowed item is 'sample temperature'."
_QVX_ERROR_CHEM_ISOTHERM_BAD_ARG_COMBINATION = "Arguments (branch='%s') and (item='%s') are not compatible in qvx.chem_isotherm"
_QVX_ERROR_CHEM_OVERLAYS_BAD_ARG = "Overlays (branch='%s') was not expected in qvx.chem_overlays; branch is 'primary', 'repeat' or 'difference'."
_QVX_ERROR_CHEM_METALS_BAD_ARG = "Metals (='%s') was not expected in qvx.chem_overlays; branch is 'primary', 'repeat' or 'difference'."
_QVX_ERROR_DYNCHEM_EXPERIMENT_BAD_INDEX = "Experiment number (exp_num=%d, sec_num=%d) is unavailable.  NOTE: experiment numbers begin at one"
_QVX_ERROR_INTRUSION_BAD_CYCLE = "cycle index exceeds bounds in qvx.intrusion or qvx.extrusion"
_QVX_ERROR_INTRUSION_BAD_XAXIS = "xaxis type not recognized in qvx.intrusion or qvx.extrusion. xaxis is 'pressure' or 'diameter'  "
_QVX_ERROR_HG_PROPERTY_NOTAVAIL = "the mercury property '%s' is not available"
_QVX_ERROR_HG_MATERIAL_PROPERTY_NOTAVAIL = "the material property '%s' is not available"
_QVX_ERROR_CONTROL_SAMPLE_NODATA = "Error accessing sample data."
_QVX_ERROR_CONTROL_CREATE_SET = "Error creating control set."
_QVX_ERROR_CONTROL_UNIDENTIFIED_SAMPLE = "Can not identify sample of type: %s."
_QVX_ERROR_CONTROL_ADD_NODATA = "Error:  No control data was passed to add."
_QVX_ERROR_CONTROL_ADD_NOSET = "Could not access a set of controls when controls.add() was called.  Create a named set of controls before adding a control."
_QVX_ERROR_CONTROL_ADD_NOID = "Error creating control:  A unique id is required."
_QVX_ERROR_CONTROL_ADD_BADVAL = "Error creating control:  In improper value was supplied"
_QVX_ERROR_CONTROL_ADD_FORMAT = "Error creating control:  The control set is uninterpretable."
_QVX_ERROR_CONTROL_GET_NOTSTRING = "Error getting control value:  The control id must be a string."
_QVX_ERROR_CONTROL_NORESULT = "Error getting control value:  requested control ID did not return a result."
_QVX_ERROR_CONTROL_GET_BADID = "Error getting control value:  The control id %s was not found."
_QVX_ERROR_CONTROL_UPDATE = "Error accessing the control list from the application."

_param = {}
_lastError = ''
_stdout = io.StringIO()
_stderr = io.StringIO()


class _OutputList(list):
    # The lists the program reads back. Each entry remembers the line of the user's script that
    # added it, so that a value of the wrong type can be reported where it came from.
    def __init__(self, *args):
        list.__init__(self, *args)
        self._lines = []

    @staticmethod
    def _script_line():
        frame = sys._getframe(1)
        line = 0
        while frame is not None:
            if frame.f_code.co_filename != 'qvx':
                line = frame.f_lineno
                break
            frame = frame.f_back
        return line

    def append(self, item):
        list.append(self, item)
        self._lines.append(self._script_line())

    def extend(self, items):
        line = self._script_line()
        for item in items:
            list.append(self, item)
            self._lines.append(line)

    def insert(self, index, item):
        list.insert(self, index, item)
        self._lines.insert(index if index >= 0 else len(self._lines), self._script_line())

    def __iadd__(self, items):
        self.extend(items)
        return self

    def line_of(self, index):
        return self._lines[index] if 0 <= index < len(self._lines) else 0


_graph = _OutputList()
_table = _OutputList()
_summary = _OutputList()
_control = _OutputList()


class _Logger(object):
    def __init__(self, value=False, level='debug', filename='C:\\pylog.log'):
        self.enabled = False
        if value is True:
            levels = {'debug': logging.DEBUG, 'info': logging.INFO, 'warn': logging.WARN,
                      'error': logging.ERROR, 'critical': logging.CRITICAL}
            try:
                lev = levels[str(level).lower()]
                logging.basicConfig(filename=filename, level=lev)
            except Exception:
                raise _QvxException(_QVX_BAD_LOGGER_ARGUMENTS)
            self.enabled = True
            logging.info('Starting up logger')

    def debug(self, text):
        if self.enabled:
            logging.debug(text)

    def error(self, text):
        if self.enabled:
            logging.error(text)


_logger = _Logger(False, 'debug', 'C:\\pylog.log')


class _QvxException(Exception):
    def __init__(self, text):
        global _lastError
        stack = traceback.format_list(traceback.extract_stack())
        if stack:
            value = stack[0] + text
            _lastError = value
        else:
            value = text
            _lastError = "Unknown error"
        self.value = value
        Exception.__init__(self, value)

    def __str__(self):
        _logger.error(self.value)
        return repr(self.value)


def _Initialize(graphdata, tabledata, summarydata, controldata, params):
    global _graph, _table, _summary, _control, _param
    _graph = graphdata
    _table = tabledata
    _summary = summarydata
    _control = controldata
    for key in params:
        _param[key] = params[key]
    sys.stdout = _stdout
    sys.stderr = _stderr
    return None


def _CheckType(allowed):
    if 'DataType' not in _param:
        raise _QvxException(_QVX_ERROR_INVALID_INSTRUMENT % '?')
    if _param['DataType'] not in allowed:
        raise _QvxException(_QVX_ERROR_INVALID_INSTRUMENT % _param['DataType'])


def _range(value):
    if value is None:
        return (None, None)
    low, high = value[0], value[1]
    if low is None and high is None:
        return (None, None)
    return (None if low is None else float(low), None if high is None else float(high))


class _QvxGraph(object):
    def __call__(self, title='User Graph', xlabel='X axis', ylabel='Y axis', yylabel='YY axis',
                 xlinear=True, ylinear=True, yylinear=True, xrange=None, yrange=None,
                 yyrange=None, xbars_id=''):
        _logger.debug('graph')
        try:
            title = str(title)
            xlabel = str(xlabel)
            ylabel = str(ylabel)
            yylabel = str(yylabel)
            xlinear = bool(xlinear)
            ylinear = bool(ylinear)
            yylinear = bool(yylinear)
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_DATATYPE)
        if len(_graph) >= _MAX_GRAPHS:
            raise _QvxException(_QVX_ERROR_GRAPH_TOO_MANY)
        xrange = _range(xrange)
        yrange = _range(yrange)
        yyrange = _range(yyrange)
        try:
            xbars_id = str(xbars_id)
        except Exception:
            xbars_id = ''
        try:
            _graph.append({'title': title, 'xlabel': xlabel, 'ylabel': ylabel,
                           'yylabel': yylabel, 'xlinear': xlinear, 'ylinear': ylinear,
                           'yylinear': yylinear, 'xrange': xrange, 'yrange': yrange,
                           'yyrange': yyrange, 'xbars_id': xbars_id, 'graph': []})
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_CREATE)
        return self

    def add(self, name, x, y, yyaxis=False, color=None, linestyle='-', marker='a',
            graphtype='both'):
        if len(_graph) == 0:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ADD)
        curves = _graph[-1]['graph']
        try:
            x = np.ravel(x)
            y = np.ravel(y)
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ARGTYPE)
        try:
            if name == '' or name is None:
                name = "Data Set %d" % (len(curves) + 1)
            name = str(name)
            yyaxis = bool(yyaxis)
            x = x.astype(float)
            y = y.astype(float)
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_DATATYPE)
        if len(x) == 0:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ARGLEN_1)
        if len(x) != len(y):
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ARGLEN_2)
        if len(curves) >= _MAX_PLOTS:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_OVERLAY_MAX)
        try:
            x = x.tolist()
            y = y.tolist()
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ARGTYPE)
        if color is None:
            rgb = -1
        else:
            try:
                if isinstance(color, str):
                    if not re.match('^#[a-fA-F0-9]{6}$', color):
                        raise ValueError(color)
                    r = int(color[1:3], 16)
                    g = int(color[3:5], 16)
                    b = int(color[5:7], 16)
                else:
                    if len(color) != 3:
                        raise ValueError(color)
                    r, g, b = [abs(int(c)) % 256 for c in color]
                rgb = r + 256 * g + 65536 * b
            except Exception:
                raise _QvxException(_QVX_ERROR_GRAPH_BAD_COLOR)
            if rgb < -1 or rgb > 16777215:
                raise _QvxException(_QVX_ERROR_GRAPH_BAD_COLOR)
        styles = {'-': 0, '--': 1, '.': 2, '-.': 3, '-..': 4}
        if not isinstance(linestyle, str) or linestyle not in styles:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_LINESTYLE)
        if marker is None:
            mark = 9
        else:
            markers = {'+': 0, 'o': 1, '0': 1, 'x': 2, '^': 3, 'v': 4, 's': 5, 'd': 6, '8': 7,
                       '~': 8, '': 9, 'a': 10}
            try:
                mark = markers[str(marker).lower()]
            except Exception:
                raise _QvxException(_QVX_ERROR_GRAPH_BAD_MARKER)
        types = {'h': 0, 'hist': 0, 'c': 1, 'curve': 1, 'p': 2, 'points': 2, 'b': 3, 'both': 3}
        try:
            kind = types[str(graphtype).lower()]
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_GRAPHTYPE)
        try:
            curves.append({'name': name, 'x': x, 'y': y, 'yaxis': not yyaxis, 'color': rgb,
                           'linestyle': styles[linestyle], 'marker': mark, 'graphtype': kind})
        except Exception:
            raise _QvxException(_QVX_ERROR_GRAPH_BAD_ADD)
        return self

    def addyy(self, name, xx, yy):
        return self.add(name, xx, yy, True)


def _cell_texts(values):
    # Floating-point cells are written to six significant digits: every digit of a float (such
    # as 15.9870023727417) is more than a report column holds. Texts the script formatted
    # itself, and whole numbers, stand as given.
    if values.dtype.kind == 'f':
        return ['%.6g' % v for v in values]
    return [str(v) for v in values.astype(str)]


class _QvxTable(object):
    def __call__(self, title='User Table'):
        if title == '' or title is None:
            title = 'User Table'
        try:
            title = str(title)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_DATATYPE)
        if len(_table) >= _MAX_TABLES:
            raise _QvxException(_QVX_ERROR_TABLE_TOO_MANY)
        try:
            _table.append({'title': title, 'tables': []})
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_CREATE)
        return self

    def addtable(self, name=''):
        if len(_table) == 0:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ADD)
        tables = _table[-1]['tables']
        try:
            if name == '' or name is None:
                name = "Table %d" % (len(tables) + 1)
            name = str(name)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_DATATYPE)
        try:
            tables.append({'name': name, 'columns': []})
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ADD)
        return self

    def addcolumn(self, header, values):
        if len(_table) == 0 or len(_table[-1]['tables']) == 0:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ADDCOLUMN)
        columns = _table[-1]['tables'][-1]['columns']
        if len(columns) >= _MAX_TABLE_COL:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_COL_MAX)
        try:
            values = np.ravel(values)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ARGTYPE)
        try:
            if header == '' or header is None:
                header = "Column %d" % (len(columns) + 1)
            header = str(header)
            column = [header] + _cell_texts(values)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_DATATYPE)
        if len(values) == 0 or (len(columns) > 0 and len(column) != len(columns[-1])):
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ARGLEN)
        if len(column) > _MAX_TABLE_COL_LEN + 1:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_COL_LEN)
        try:
            column = list(column)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ARGTYPE)
        try:
            columns.append(column)
        except Exception:
            raise _QvxException(_QVX_ERROR_TABLE_BAD_ADDCOLUMN)
        return self


class _QvxSummary(object):
    def __call__(self, title='User Summary'):
        if title == '' or title is None:
            title = 'Summary'
        try:
            title = str(title)
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_DATATYPE)
        if len(_summary) >= _MAX_SUMMARIES:
            raise _QvxException(_QVX_ERROR_SUMMARY_TOO_MANY)
        try:
            _summary.append({'title': title, 'summaries': []})
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_CREATE)
        return self

    def add(self, name, labels, values):
        if len(_summary) == 0:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_ADD)
        sections = _summary[-1]['summaries']
        try:
            labels = np.ravel(labels)
            values = np.ravel(values)
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_ARGTYPE)
        try:
            if name == '' or name is None:
                name = "Section %d" % (len(sections) + 1)
            name = str(name)
            labels = [str(v) for v in labels.astype(str)]
            values = [str(v) for v in values.astype(str)]
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_DATATYPE)
        if len(labels) == 0 or len(labels) != len(values):
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_ARGLEN)
        if len(labels) > _MAX_SUMMARY_LEN:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_COL_LEN)
        try:
            labels = list(labels)
            values = list(values)
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_BAD_ARGTYPE)
        try:
            sections.append({'name': name, 'labels': labels, 'values': values})
        except Exception:
            raise _QvxException(_QVX_ERROR_SUMMARY_CREATE)
        return self


graph = _QvxGraph()
table = _QvxTable()
summary = _QvxSummary()


def _isotherm_of(data, press_type):
    try:
        pressures = np.array(data[0] if press_type == 'rel' else data[1], dtype=float)
        return (pressures, np.array(data[2], dtype=float), int(data[3]), float(data[4]),
                float(data[5]), float(data[6]), str(data[7]))
    except Exception:
        return (np.array([]), np.array([]), 0, 0.0, 0.0, 0.0, '')


def isotherm(press_type='rel'):
    _CheckType([_QVX_TYPE_PHYSISORPTION])
    try:
        press_type = press_type.lower()
    except Exception:
        press_type = '?'
    if press_type not in ('rel', 'abs'):
        raise _QvxException(_QVX_ERROR_ISOTHERM_BAD_ARG % '?')
    try:
        data = _param['Isotherm']
    except Exception:
        data = None
    return _isotherm_of(data, press_type)


def overlay(overlay_number=1, press_type='rel'):
    _CheckType([_QVX_TYPE_PHYSISORPTION])
    ok_number = isinstance(overlay_number, int) and 1 <= overlay_number <= _MAX_OVERLAYS
    try:
        press = press_type.lower()
    except Exception:
        press = '?'
    if not ok_number or press not in ('rel', 'abs'):
        raise _QvxException(_QVX_ERROR_OVERLAY_NAMED_ARG %
                            (overlay_number if ok_number else '?',
                             press if press in ('rel', 'abs') else '?'))
    try:
        data = _param['Overlay'][overlay_number]
    except Exception:
        data = None
    return _isotherm_of(data, press)


def imported_pore_data(import_number=1):
    _CheckType([_QVX_TYPE_PHYSISORPTION])
    if not isinstance(import_number, int) or not 1 <= import_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_IMPORT_NAMED_ARG % '?')
    try:
        entry = _param['Import'][import_number]
        description = list(entry.keys())[0]
        widths, volumes = entry[description]
        return (np.array(widths, dtype=float), np.array(volumes, dtype=float), str(description))
    except Exception:
        return (np.array([]), np.array([]), '')


def adsorptive_data(sample_number=0):
    _CheckType([_QVX_TYPE_PHYSISORPTION, _QVX_TYPE_CHEMISORPTION, _QVX_TYPE_DYNAMIC_CHEMISORPTION])
    if not isinstance(sample_number, int) or not 0 <= sample_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_ADSORPTIVES_NAMED_ARG % '?')
    try:
        info = _param['SampleInfo'][sample_number]
        return (info['molecular csa'], info['hard sphere diameter'],
                info['density conversion factor'], info['molecular weight'], info['analysis gas'])
    except Exception:
        return (0.0, 0.0, 0.0, 0.0, '')


def sample_information(item='', sample_number=0):
    if not isinstance(sample_number, int) or not 0 <= sample_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_SAMPLEINFO_NAMED_ARG % '?')
    info = _param['SampleInfo'][sample_number]
    if item == '':
        return list(info.keys())
    if item in info:
        return info[item]
    raise _QvxException(_QVX_ERROR_SAMPLEINFO_BAD_ARG)


def report(report_name='', result='', sample_number=0):
    if not isinstance(sample_number, int) or not 0 <= sample_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_REPORT_BAD_SAMPLENUM % '?')
    try:
        data = _param['ReportData'][sample_number]
    except Exception:
        return 0.0
    if report_name == '':
        return list(data.keys())
    results = data[report_name]
    if result == '':
        return list(results.keys())
    if result == 'incremental distribution':
        try:
            value = results[result]
            return (np.array(value[0], dtype=float), np.array(value[1], dtype=float),
                    'incremental distribution')
        except KeyError:
            raise
        except Exception:
            return (np.array([]), np.array([]), '')
    return results[result]


_CHEM_BRANCHES = ('primary', 'repeat', 'difference')


def _chem_checks(branch, item, error):
    try:
        branch = branch.lower()
    except Exception:
        pass
    if branch not in _CHEM_BRANCHES:
        raise _QvxException(error % branch)
    if item is not None and item != 'sample temperature':
        raise _QvxException(_QVX_ERROR_CHEM_ISOTHERM_BAD_ITEM % item)
    if branch == 'difference' and item is not None:
        raise _QvxException(_QVX_ERROR_CHEM_ISOTHERM_BAD_ARG_COMBINATION % (branch, item))
    return branch


def _chem_select(data, branch, item):
    if branch == 'difference':
        return (np.array(data[0], dtype=float), np.array(data[6], dtype=float))
    base = 0 if branch == 'primary' else 3
    if item is not None:
        return np.array(data[base + 2], dtype=float)
    return (np.array(data[base], dtype=float), np.array(data[base + 1], dtype=float))


def chem_isotherm(branch='primary', item=None):
    _CheckType([_QVX_TYPE_CHEMISORPTION])
    branch = _chem_checks(branch, item, _QVX_ERROR_CHEM_ISOTHERM_BAD_ARG)
    try:
        return _chem_select(_param['Isotherm'], branch, item)
    except Exception:
        return (np.array([]), np.array([]))


def chem_overlay(overlay_number=1, branch='primary', item=None):
    _CheckType([_QVX_TYPE_CHEMISORPTION])
    branch = _chem_checks(branch, item, _QVX_ERROR_CHEM_ISOTHERM_BAD_ARG)
    if not isinstance(overlay_number, int) or not 1 <= overlay_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_CHEM_OVERLAYS_BAD_ARG % branch)
    try:
        return _chem_select(_param['Overlay'][overlay_number], branch, item)
    except Exception:
        raise _QvxException(_QVX_ERROR_CHEM_ISOTHERM_BAD_ARG % branch)


def metal_composition(metal='', metal_property='', sample_number=0):
    _CheckType([_QVX_TYPE_CHEMISORPTION, _QVX_TYPE_DYNAMIC_CHEMISORPTION])
    if not isinstance(sample_number, int) or not 0 <= sample_number <= _MAX_OVERLAYS:
        raise _QvxException(_QVX_ERROR_CHEM_METALS_BAD_ARG % '?')
    metals = _param['Metals'][sample_number]
    if metal == '':
        return list(metals.keys())
    if metal not in metals:
        return []
    if metal_property == '':
        return metals[metal]
    return metals[metal][metal_property]


def dyn_chem_experiment_all():
    _CheckType([_QVX_TYPE_DYNAMIC_CHEMISORPTION])
    return _param.get('AllExperiments', [])


def dyn_chem_experiment(exp_num, sec_num=0, item=''):
    _CheckType([_QVX_TYPE_DYNAMIC_CHEMISORPTION])
    if (not isinstance(exp_num, (int, float)) or not isinstance(sec_num, (int, float))
            or exp_num < 1 or sec_num < 0):
        try:
            raise _QvxException(_QVX_ERROR_DYNCHEM_EXPERIMENT_BAD_INDEX % (exp_num, sec_num))
        except TypeError:
            raise _QvxException(_QVX_ERROR_DYNCHEM_EXPERIMENT_BAD_INDEX % (0, 0))
    data = _param['AllExperiments'][int(exp_num)][int(sec_num)]
    if item == '':
        return data
    return data.get(item, [])


def intrusion_data(xaxis, half_cycle):
    try:
        xaxis = xaxis.lower()
    except Exception:
        pass
    if xaxis not in ('pressure', 'diameter'):
        raise _QvxException(_QVX_ERROR_INTRUSION_BAD_XAXIS)
    try:
        data = _param['Intrusion'][0]
        starts = list(data['start index'])
    except Exception:
        return (np.array([]), np.array([]))
    if half_cycle < 0 or half_cycle > len(starts):
        raise _QvxException(_QVX_ERROR_INTRUSION_BAD_CYCLE)
    try:
        begin = starts[half_cycle]
        end = starts[half_cycle + 1] if half_cycle + 1 < len(starts) else len(data[xaxis])
        return (np.array(data[xaxis][begin:end], dtype=float),
                np.array(data['volume'][begin:end], dtype=float))
    except Exception:
        return (np.array([]), np.array([]))


def intrusion(xaxis='pressure', cycle=1):
    _CheckType([_QVX_TYPE_HGPOROSIMETRY])
    return intrusion_data(xaxis, 2 * (cycle - 1))


def extrusion(xaxis='pressure', cycle=1):
    _CheckType([_QVX_TYPE_HGPOROSIMETRY])
    return intrusion_data(xaxis, 2 * (cycle - 1) + 1)


def material_properties(property='', sample_number=0):
    _CheckType([_QVX_TYPE_HGPOROSIMETRY])
    props = _param['MaterialProperties'][sample_number]
    if property == '':
        return list(props.keys())
    if property in props:
        return props[property]
    raise _QvxException(_QVX_ERROR_HG_MATERIAL_PROPERTY_NOTAVAIL % property)


def mercury_properties(property='', sample_number=0):
    _CheckType([_QVX_TYPE_HGPOROSIMETRY])
    props = _param['MercuryProperties'][sample_number]
    if property == '':
        return list(props.keys())
    if property in props:
        return props[property]
    raise _QvxException(_QVX_ERROR_HG_PROPERTY_NOTAVAIL % property)
)PY";

// The control interface: script-declared controls and the saved state of their values.
constexpr const char* kControlInterface = R"PY(

class Sample(object):
    def __init__(self, d=None):
        self.data = dict(d) if d else {}

    def ok(self):
        return len(self.data) != 0


class PhysisorptionSample(Sample):
    def adsorption(self):
        if 'relative pressure' not in self.data:
            raise _QvxException(_QVX_ERROR_CONTROL_SAMPLE_NODATA)
        return {'relative pressure': self.data['relative pressure'],
                'quantity adsorbed': self.data.get('quantity adsorbed', [])}


class MercurySample(Sample):
    def intrusion(self):
        if 'start index' not in self.data or 'pressure' not in self.data:
            raise _QvxException(_QVX_ERROR_CONTROL_SAMPLE_NODATA)
        starts = list(self.data['start index'])
        out = {}
        for key in ('pressure', 'diameter', 'volume'):
            values = list(self.data.get(key, []))
            out[key] = values[:starts[1]] if len(starts) > 1 else values
        return out


# The control functions serve the gas-adsorption report as well as the multi-type one: without
# them a gas-adsorption script could not read back the values the user set.
_CONTROL_TYPES = [_QVX_TYPE_MULTITYPE, _QVX_TYPE_PHYSISORPTION]


class _NonFinite(ast.NodeTransformer):
    # The state is written as Python writes its values, and an infinite or undefined value is
    # written as the bare name inf or nan, which no literal holds: those two names, and only
    # they, are read back as the values they stand for.
    def visit_Name(self, node):
        if node.id in ('inf', 'nan'):
            return ast.copy_location(ast.Constant(float(node.id)), node)
        return node


def _read_state(text):
    return ast.literal_eval(_NonFinite().visit(ast.parse(text, mode='eval')))


def _is_real(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def _is_finite(v):
    # An integer is always finite, also one too large for a float (which math.isfinite refuses
    # to convert): it is brought to the range like any other number.
    return _is_real(v) and (isinstance(v, int) or math.isfinite(v))


def _settled_numeric(control, value):
    # A numeric control holds a finite number within its range (-1000 to 1000 unless the script
    # gives both bounds), as its edit field does: a kept value beyond the range is brought to
    # the nearer bound, and one that is no finite number gives way to the declared value. The
    # state written afterwards holds the settled value, not what was read.
    low, high = control.get('min'), control.get('max')
    if not (_is_real(low) and _is_real(high)) or not low <= high:
        low, high = -1000.0, 1000.0
    if not _is_finite(value):
        value = control.get('value')
        if not _is_finite(value):
            return value
    return min(max(value, low), high)


class _QvxControl(object):
    def __call__(self, set_id='controls'):
        _CheckType(_CONTROL_TYPES)
        try:
            _control.append({'set id': set_id, 'control set': []})
        except Exception:
            raise _QvxException(_QVX_ERROR_CONTROL_CREATE_SET)
        return self

    def add(self, newcontrol=None):
        _CheckType(_CONTROL_TYPES)
        if not newcontrol:
            raise _QvxException(_QVX_ERROR_CONTROL_ADD_NODATA)
        if len(_control) == 0:
            raise _QvxException(_QVX_ERROR_CONTROL_ADD_NOSET)
        if 'id' not in newcontrol:
            raise _QvxException(_QVX_ERROR_CONTROL_ADD_NOID)
        try:
            _control[-1]['control set'].append(newcontrol)
        except Exception:
            raise _QvxException(_QVX_ERROR_CONTROL_ADD_FORMAT)
        return self

    def add_numeric(self, type='double', id='', label='', value=None, units='', minval=None,
                    maxval=None):
        return self.add({'type': 'numeric', 'subtype': type, 'id': id, 'label': label,
                         'value': value, 'units': units, 'min': minval, 'max': maxval})

    def add_static(self, type='text', id='', value=''):
        # An empty value stays empty: the declaration has no label to fall back on.
        return self.add({'type': 'static', 'subtype': type, 'id': id, 'value': value})

    def add_checkbox(self, id='', value=True):
        return self.add({'type': 'checkbox', 'id': id, 'value': value})

    def add_fileselect(self, id='', value='', label='Select file...', default_description=''):
        return self.add({'type': 'file select', 'id': id, 'value': value, 'label': label,
                         'default description': default_description})

    def add_checklistbox(self, id='', value=[], label='Select Reports'):
        return self.add({'type': 'listbox', 'subtype': 'checklist', 'id': id, 'value': value,
                         'label': label})

    def add_subdialog(self, id='', modal=True, label='range', value=None, controls=''):
        if not value:
            value = label
        return self.add({'type': 'subdialog', 'modal': modal, 'controls': controls, 'id': id,
                         'label': label, 'value': value})

    def add_textedit(self, id='', value=''):
        self.add({'type': 'text', 'id': id, 'value': value})
        return None

    def add_dftmodel(self, id='', sample_id=''):
        self.add({'type': 'dft model', 'id': id, 'sample id': sample_id, 'value': {}})
        return None

    def add_xbars(self, id='', type='range', value=None):
        if value is None:
            value = (None, None)
        else:
            try:
                value = tuple(None if v is None else float(v) for v in list(value)[:2])
            except Exception:
                raise _QvxException(_QVX_ERROR_CONTROL_ADD_BADVAL)
        if len(value) == 2:
            return self.add({'type': 'xbar', 'subtype': type, 'id': id, 'value': value})
        _CheckType(_CONTROL_TYPES)
        return self

    def add_sample(self, id='', type='', label='', default_description=''):
        if type not in ('physisorption', 'mercury'):
            raise _QvxException(_QVX_ERROR_CONTROL_UNIDENTIFIED_SAMPLE % type)
        return self.add({'type': 'sample', 'subtype': type, 'id': id, 'value': {},
                         'label': label, 'default description': default_description})

    def getcontrol(self, ctrl_id):
        for entry in _control:
            try:
                for c in entry['control set']:
                    if c.get('id') == ctrl_id:
                        return c
            except Exception:
                raise _QvxException(_QVX_ERROR_CONTROL_GET_BADID % ctrl_id)
        return {}

    def getvalue(self, ctrl_id):
        _CheckType(_CONTROL_TYPES)
        if not isinstance(ctrl_id, str):
            raise _QvxException(_QVX_ERROR_CONTROL_GET_NOTSTRING)
        c = self.getcontrol(ctrl_id)
        if not c:
            raise _QvxException(_QVX_ERROR_CONTROL_NORESULT)
        if c.get('type') == 'sample':
            if c.get('subtype') == 'physisorption':
                return PhysisorptionSample(c.get('value'))
            if c.get('subtype') == 'mercury':
                return MercurySample(c.get('value'))
            raise _QvxException(_QVX_ERROR_CONTROL_UNIDENTIFIED_SAMPLE % c.get('subtype'))
        return c.get('value')

    def _state_file(self):
        notify = _param['notify']
        return notify['save directory'] + notify['save name'] + ".pyrpt"

    def done(self):
        _CheckType(_CONTROL_TYPES)
        notify = _param.get('notify', {})
        path = self._state_file() if notify else ''
        updates = _param.get('control', [])
        if notify.get('do read state') and os.path.exists(path):
            # The state file is data: read as a literal, never run as code.
            with open(path, 'r') as f:
                state = _read_state(f.read())
            updates = state['parameters']
        try:
            for entry in updates:
                if 'control set' not in entry:
                    continue
                for c in entry['control set']:
                    target = self.getcontrol(c['id'])
                    if target:
                        if target.get('type') == 'numeric':
                            target['value'] = _settled_numeric(target, c['value'])
                        else:
                            target['value'] = c['value']
        except Exception:
            raise _QvxException(_QVX_ERROR_CONTROL_UPDATE)
        if notify.get('do write state'):
            text = pp.pformat({'report id': 'unified method', 'report version': '1.0',
                               'parameters': list(_control)}, indent=1, width=100000)
            with open(path, 'w') as f:
                f.write(text)
        return self

    def is_print_mode(self):
        return _param['notify']['do print']


control = _QvxControl()
)PY";

}  // namespace

const char* QvxReportInterfaceSource() {
    // The pointer refers to a string literal, so it is never null, stays valid for the whole run
    // and must not be freed. Being raw, the literal hands its backslashes to Python untouched, and
    // Python resolves the escapes. The values scripts pass are turned into numbers here, and the
    // reader of the lists must use the same coding: colour '#4169e1' gives 65 + 256 * 105 + 65536
    // * 225 = 14772545, red in the lowest byte, and -1 means no colour was given. For mercury
    // data, cycle 2 reads half cycle 2 for intrusion and 3 for extrusion.
    return kReportInterface;
}

// This text does not stand alone: it must run after the report interface and in the same
// namespace. It uses that text's imports (ast, math, os.path, pp), its error texts, _QvxException,
// _CheckType, _param and _control. Run first, it would stop with a NameError at _CONTROL_TYPES,
// which needs the sample type names. In a namespace of its own it would also miss the _control
// list that _Initialize rebinds. A script declares a set, adds its controls, calls done() to bring
// in the kept values and only then reads them with getvalue(); before done() it gets the declared
// values.
const char* QvxControlInterfaceSource() {
    // A string literal again, owned by the program and not to be freed. It begins with a line
    // break, so it can follow the report text directly without joining two statements. In done(),
    // an existing state file that is to be read replaces the updates passed in 'control'; updates
    // whose id was not declared are skipped, and the state is written last so that it holds the
    // merged values. For a numeric control with bounds 0 and 10, a kept 25 becomes min(max(25, 0),
    // 10) = 10, while a kept nan gives way to the declared value; with only one bound given, the
    // range is -1000 to 1000 and 25 stays.
    return kControlInterface;
}
