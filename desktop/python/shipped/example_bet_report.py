# Example user report: the BET surface area of the sample's isotherm.
#
# To use it: in a sample's report options, choose the Python report and press Edit; press Add...,
# pick this file, and choose "example_bet_report" as the script of one of the five reports. In a
# user report file (.PYRPT) do the same with Reports and Scripts..., and name the sample to report
# on with Sample.... The report then shows three pages made by this script:
#   - a graph of the BET transform of the points used, with the fitted line,
#   - a table of those points,
#   - a summary of the fit: surface area, monolayer capacity, BET constant C.
#
# Every function used here (isotherm, sample_information, graph, table, summary) belongs to the
# qvx module that the program gives each script; qvx_reference.txt in this folder describes them.
# Copy this file under another name to make a report of your own.

import numpy as np

# The relative pressures, quantities adsorbed (cm3/g STP) and the number of adsorption points,
# which come first; then free spaces, mass and the sample's description.
p, q, n_ads, warm, cold, mass, description = isotherm()
p, q = p[:n_ads], q[:n_ads]

# The BET range of relative pressure.
low, high = 0.05, 0.30
use = (p >= low) & (p <= high) & (q > 0)
x = p[use]
y = x / (q[use] * (1.0 - x))

summary('BET surface area')
if len(p) == 0:
    # Run from a user report file (.PYRPT) without a sample named in its window.
    summary.add('Fit', ['Sample'],
                ['No sample data: name a sample with Sample... in the report file\'s window'])
elif len(x) < 2:
    summary.add('Fit', ['Points between %.2f and %.2f' % (low, high)], [str(len(x))])
else:
    slope, intercept = np.polyfit(x, y, 1)
    monolayer = 1.0 / (slope + intercept)
    c = slope / intercept + 1.0
    # The adsorptive's molecular cross-sectional area (nm2); nitrogen's when none is given.
    csa = sample_information('molecular csa') or 0.162
    area = monolayer * 6.02214076e23 * csa * 1e-18 / 22414.0

    graph('BET transform', 'Relative Pressure (p/po)', '1/[Q(po/p - 1)]')
    graph.add('Points', x, y, graphtype='points', marker='o')
    graph.add('Fit', x, slope * x + intercept, graphtype='curve', marker=None)

    table('BET points')
    table.addtable('Points used')
    table.addcolumn('Relative Pressure', x)
    table.addcolumn('Quantity (cm3/g STP)', q[use])
    table.addcolumn('1/[Q(po/p - 1)]', y)

    summary.add('Fit', ['Surface area (m2/g)', 'Monolayer capacity (cm3/g STP)', 'C',
                        'Points'],
                ['%.4f' % area, '%.4f' % monolayer, '%.3f' % c, str(len(x))])
