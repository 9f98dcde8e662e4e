#!/usr/bin/env python3
# The benchmarks' data (53 MB): prose-like text, number tables and some incompressible bytes,
# from a fixed seed, so that every run and every machine measures the same bytes.
# usage: make_data.py OUTPUT
import random
import sys

r = random.Random(2024)
syl = ['ka', 'ki', 'ku', 'ke', 'ko', 'sa', 'shi', 'su', 'to', 'na', 'ni', 'ma', 'ya', 'ra', 'ri', 'ro', 'wa', 'n', 'ta', 'te']
words = [''.join(r.choice(syl) for _ in range(r.randint(1, 4))) for _ in range(4000)]
parts, n = [], 0
while n < 53_000_000:
    k = r.random()
    if k < 0.6:
        b = (' '.join(r.choice(words) for _ in range(r.randint(5, 20))) + '.\n').encode()
    elif k < 0.9:
        b = (','.join(str(r.randint(0, 10 ** r.randint(1, 6))) for _ in range(8)) + '\n').encode()
    else:
        b = r.randbytes(r.randint(16, 200))
    parts.append(b)
    n += len(b)
open(sys.argv[1], 'wb').write(b''.join(parts))
