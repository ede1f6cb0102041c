#!/usr/bin/env python3
"""The automatic search written with SciPy: every built-in nonlinear model fitted by curve_fit
(method 'lm', MINPACK, its default finite-difference Jacobian) from the program's own initial
guesses, and the line, the parabola and the polynomials 3..10 by numpy's least squares, on the
points of a data file; timed in-process (the interpreter's start-up left out).

    scipy_scout.py DATA GUESSES [REPEATS]

GUESSES holds "id g0 g1 ..." lines (scipyscout_bench --guesses DATA). Prints the median time of
one search in milliseconds and how many models it fitted."""
import sys
import time
import warnings

import numpy as np
from scipy.optimize import curve_fit

E = np.exp
LN = np.log
P = np.power
MODELS = {
    504: lambda x, a, b: a * E(b * x),
    505: lambda x, a, b: a * P(x, b),
    506: lambda x, a, b: a * x / (b + x),
    507: lambda x, a, b: a * (1 - E(-b * x)),
    508: lambda x, a, b: 1 / (a + b * LN(x)),
    509: lambda x, a, b, c: a + b * x + c / x / x,
    512: lambda x, a, b: a + b * LN(x),
    514: lambda x, a, b, c: a * P(b, x) * P(x, c),
    515: lambda x, a, b, c: a * E(-(x - b) * (x - b) / 2 / c / c),
    516: lambda x, a, b, c: E(a + b / x + c * LN(x)),
    517: lambda x, a, b, c: a * E(-E(b - c * x)),
    518: lambda x, a, b: a + b / x,
    519: lambda x, a, b: a * P(b, 1 / x),
    522: lambda x, a, b: a * E(b / x),
    523: lambda x, a, b: 1 / (a * x + b),
    524: lambda x, a, b: a * P(b, x),
    525: lambda x, a, b: a * P(x, b * x),
    526: lambda x, a, b: a * P(x, b / x),
    527: lambda x, a, b, c: a * P(b, 1 / x) * P(x, c),
    528: lambda x, a, b, c: a / (1 + b * E(-c * x)),
    529: lambda x, a, b, c, d: a + b * np.cos(c * x + d),
    530: lambda x, a, b, c, d: a / P(1 + E(b - c * x), 1 / d),
    531: lambda x, a, b, c, d: (a * b + c * P(x, d)) / (b + P(x, d)),
    532: lambda x, a, b, c, d: a - b * E(-c * P(x, d)),
    534: lambda x, a, b, c: 1 / (a + b * x + c * x * x),
    535: lambda x, a, b, c: P(a + b * x, -1 / c),
    536: lambda x, a, b, c: 1 / (a + b * P(x, c)),
    537: lambda x, a, b, c, d: (a + b * x) / (1 + c * x + d * x * x),
    538: lambda x, a, b, c: a * (b - E(-c * x)),
}


def search(x, y, guesses):
    fitted = 0
    for degree in range(1, 11):
        np.polyfit(x, y, degree)
        fitted += 1
    for model, p0 in guesses:
        try:
            curve_fit(MODELS[model], x, y, p0=p0, method="lm")
            fitted += 1
        except (RuntimeError, ValueError, FloatingPointError, OverflowError):
            pass
    return fitted


def main():
    data = np.loadtxt(sys.argv[1])
    x, y = data[:, 0], data[:, 1]
    guesses = []
    with open(sys.argv[2]) as f:
        for line in f:
            fields = line.split()
            if fields:
                guesses.append((int(fields[0]), [float(v) for v in fields[1:]]))
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    warnings.simplefilter("ignore")
    np.seterr(all="ignore")
    times = []
    fitted = 0
    for _ in range(repeats + 3):
        start = time.perf_counter()
        fitted = search(x, y, guesses)
        times.append(time.perf_counter() - start)
    times = sorted(times[3:])
    print("%.3f ms per search, %d models fitted" % (1000 * times[len(times) // 2], fitted))


if __name__ == "__main__":
    main()
