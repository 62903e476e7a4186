// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report lines of the perft self-test, read back for the tests of perft
// in this process and through the engine's "perft" command.

#include <cstdio>
#include <string>

struct Report {
    std::string status;
    int depth;
    double time;
    unsigned long long expected, actual;
    double hits;
};

// Parses one report line and checks that it is printed exactly in the report format.
inline bool parse_report(const std::string &line, Report *r) {
    char status[8] = {0};
    if (std::sscanf(line.c_str(),
                    "%4s: depth = %d, time = %lf, expected = %llu, actual = %llu, hits = %lf%%",
                    status, &r->depth, &r->time, &r->expected, &r->actual, &r->hits) != 6)
        return false;
    r->status = status;
    char again[200];
    std::snprintf(again, sizeof again,
                  "%s: depth = %2d, time = %.3f, expected = %12llu, actual = %12llu, hits = %g%%",
                  status, r->depth, r->time, r->expected, r->actual, r->hits);
    return line == again;
}
