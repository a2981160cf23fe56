#!/usr/bin/env python3
"""A model of one Whetstone pass, written from the modules' arithmetic and
independent of the program, that gives the values the pass must leave in
extern_array.

Modules 1, 2, 3, 4, 6 and 7 are IEEE double and 32-bit integer arithmetic,
which Python's float and a wrapping helper reproduce exactly, so their
values are bit for bit.  Modules 5 and 8 call sin, cos, atan, log, exp and
sqrt; the model computes them twice: in double precision through Python's
math module, and with 50 significant digits in decimal arithmetic, which no
C library's rounding touches.

  whetstone_model.py                    print the table
  whetstone_model.py --check FILE...    compare with the table in FILEs
  whetstone_model.py --gap VALUES...    relative gap of modules 5 and 8 of
                                        a run (12 numbers) to the exact ones

--check reads the lines of the FILEs that look like
    /* extern_array[7] */ 0x1.0000000000000p-1,
and needs the exact modules to match bit for bit and modules 5 and 8 to lie
within the tolerance they give as  tolerance = 1e-NN;  of the exact
values.  Exit status 1 when anything differs.
"""

import decimal
import math
import re
import sys

T = 0.49999975
T1 = 0.50000025
T2 = 2.0


def i32(v):
    """A value wrapped to 32-bit two's complement, as C's int arithmetic on
    every target here."""
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def trunc_int(x):
    return i32(int(x))  # truncation toward zero


def exact_modules():
    """Modules 1, 2, 3, 4, 6 and 7: extern_array elements 0-6, 8 and 9, and
    e1 as module 7 leaves it."""
    out = {}
    e1 = [0.0] * 4
    x0, x1, x2, x3 = 1.0, -1.0, -1.0, -1.0
    for _ in range(120000):
        x0 = (x0 + x1 + x2 - x3) * T
        x1 = (x0 + x1 - x2 + x3) * T
        x2 = (x0 - x1 + x2 + x3) * T
        x3 = (-x0 + x1 + x2 + x3) * T
    e1[:] = [x0, x1, x2, x3]
    out[0], out[1], out[2], out[3] = x0, x1, x2, x3

    e = e1
    for _ in range(14000):
        for _ in range(6):
            e[0] = (e[0] + e[1] + e[2] - e[3]) * T
            e[1] = (e[0] + e[1] - e[2] + e[3]) * T
            e[2] = (e[0] - e[1] + e[2] + e[3]) * T
            e[3] = (-e[0] + e[1] + e[2] + e[3]) / T2
    out[4] = e1[0]

    s = trunc_int(1.0)  # the seed, extern_array[11]
    p = q = s
    for _ in range(345000):
        r = s if p == 1 else q
        p = s if q > 2 else 1
        q = s if r > 0 else 1
    out[5] = float(p)

    j, k, l = trunc_int(e1[0]), 2, 3
    for _ in range(210000):
        j = i32(i32(j * i32(k - j)) * i32(l - k))
        k = i32(i32(l * k) - i32(i32(l - j) * k))
        l = i32(i32(l - k) * i32(k + j))
        e1[l & 3] = float(i32(i32(j + k) + l))
        e1[k & 3] = float(i32(i32(j * k) * l))
    out[6] = e1[0]

    x = y = z = 1.0
    for _ in range(899000):
        x = y
        y = z
        x = T * (x + y)
        y = T1 * (x + y)
        z = (x + y) / T2
    out[8] = x

    e1[0], e1[1], e1[2] = 1.0, 2.0, 3.0
    for _ in range(616000):
        e1[0] = e1[1]
        e1[1] = e1[2]
        e1[2] = e1[0]
    out[9] = e1[0]
    out[11] = 1.0
    return out


class Exact:
    """sin, cos, atan, log, exp and sqrt with 50 significant digits."""

    def __init__(self):
        self.ctx = decimal.Context(prec=50)
        decimal.setcontext(self.ctx)
        self.D = decimal.Decimal

    def series(self, x, first, start, sign, step):
        # Sum of sign^n x^(start + step n) / denominator, from `first`.
        total, term, n = first, first, start
        eps = self.D(10) ** -55
        while True:
            term = term * x * x / ((n + 1) * (n + 2)) * sign
            n += 2
            if abs(term) < eps:
                return total + term
            total += term

    def sin(self, x):
        return self.series(x, x, 1, -1, 2)

    def cos(self, x):
        return self.series(x, self.D(1), 0, -1, 2)

    def atan(self, z):
        # atan(z) = 2 atan(z / (1 + sqrt(1 + z^2))) until |z| is small, then
        # z - z^3/3 + z^5/5 - ...
        halvings = 0
        while abs(z) > self.D("0.05"):
            z = z / (1 + (1 + z * z).sqrt())
            halvings += 1
        total, power, n = z, z, 1
        eps = self.D(10) ** -55
        while True:
            power = -power * z * z
            n += 2
            term = power / n
            total += term
            if abs(term) < eps:
                break
        return total * (2**halvings)

    def module5(self):
        D = self.D
        t, t2 = D(T), D(T2)  # the double constants, exactly
        x = y = D("0.5")
        one = D(1)
        for _ in range(31999):
            x = t * self.atan(t2 * self.sin(x) * self.cos(x) /
                              (self.cos(x + y) + self.cos(x - y) - one))
            y = t * self.atan(t2 * self.sin(y) * self.cos(y) /
                              (self.cos(x + y) + self.cos(x - y) - one))
        return x

    def module8(self):
        t1 = self.D(T1)
        x = self.D("0.75")
        for _ in range(93000):
            x = (x.ln() / t1).exp().sqrt()
        return x


def double_module5(iterations=31999):
    x = y = 0.5
    for _ in range(iterations):
        x = T * math.atan(T2 * math.sin(x) * math.cos(x) /
                          (math.cos(x + y) + math.cos(x - y) - 1.0))
        y = T * math.atan(T2 * math.sin(y) * math.cos(y) /
                          (math.cos(x + y) + math.cos(x - y) - 1.0))
    return x


def double_module8(iterations=93000):
    x = 0.75
    for _ in range(iterations):
        x = math.sqrt(math.exp(math.log(x) / T1))
    return x


def rel(a, b):
    return abs(float(a) - float(b)) / abs(float(b))


# The elements that do not go through the maths library: every element
# but those of modules 5 and 8 must match bit for bit.
EXACT_ELEMENTS = set(range(12)) - {7, 10}


def read_table(paths):
    """The table's values, the elements it marks exact, its tolerance."""
    text = "".join(open(p, encoding="utf-8").read() for p in paths)
    rows = re.findall(r"/\* extern_array\[(\d+)\] \*/ (-?0x[0-9a-fA-Fp.+-]+), "
                      r"(true|false)\}", text)
    table = {int(i): float.fromhex(v) for i, v, _ in rows}
    marked = {int(i) for i, _, mark in rows if mark == "true"}
    tol = re.search(r"tolerance = ([0-9.eE+-]+);", text)
    return table, marked, float(tol.group(1)) if tol else None


def main(argv):
    exact = exact_modules()
    hp = Exact()
    exact5, exact8 = hp.module5(), hp.module8()
    if len(argv) > 1 and argv[1] == "--gap":
        got = [float(v) for v in argv[2:14]]
        print(f"module 5: {rel(got[7], exact5):.3e}  module 8: {rel(got[10], exact8):.3e}")
        return 0
    if len(argv) > 2 and argv[1] == "--check":
        table, marked, tol = read_table(argv[2:])
        status = 0
        if sorted(table) != list(range(12)) or tol is None:
            print(f"FAIL {' '.join(argv[2:])}: no table of 12 elements and a tolerance")
            return 1
        assert set(exact) == EXACT_ELEMENTS, sorted(exact)
        ok = marked == EXACT_ELEMENTS
        print(f"{'ok  ' if ok else 'FAIL'} elements marked exact: {sorted(marked)}")
        status |= 0 if ok else 1
        for i in range(12):
            if i in exact:
                ok = table[i] == exact[i]
                want = exact[i].hex()
            else:
                # The nearest double to the exact value.
                ref = exact5 if i == 7 else exact8
                ok = table[i] == float(ref)
                want = f"{float(ref).hex()}, exactly {ref}"
            print(f"{'ok  ' if ok else 'FAIL'} extern_array[{i}] = {table[i].hex()} (model {want})")
            status |= 0 if ok else 1
        # The tolerance must tell one iteration more or less apart.
        for name, model, n, ref in (("module 5", double_module5, 31999, exact5),
                                    ("module 8", double_module8, 93000, exact8)):
            for k in (n - 1, n + 1):
                gap = rel(model(k), ref)
                ok = gap > 100 * tol
                print(f"{'ok  ' if ok else 'FAIL'} {name} with {k} iterations "
                      f"is {gap:.2e} away, tolerance {tol}")
                status |= 0 if ok else 1
            gap = rel(model(n), ref)
            ok = gap < tol / 100
            print(f"{'ok  ' if ok else 'FAIL'} {name} in double is {gap:.2e} away")
            status |= 0 if ok else 1
        return status
    for i in range(12):
        if i in exact:
            print(f"extern_array[{i}] = {exact[i].hex()}  ({exact[i]!r})")
    print(f"extern_array[7] exact {exact5:.25g}")
    print(f"  double {double_module5().hex()}  gap {rel(double_module5(), exact5):.3e}")
    print(f"extern_array[10] exact {exact8:.25g}")
    print(f"  double {double_module8().hex()}  gap {rel(double_module8(), exact8):.3e}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
