#!/usr/bin/env python3
"""Lays out repeat rules with python-dateutil, an implementation of iCalendar's
recurrence that nobody here wrote, for the rule tests to compare with.

Reads one rule a line: its name, its start ("20240229" or "20240229T090000",
on the clock the series is laid out on), its rule text (UNTIL on that clock),
the last year compared and the most occurrences compared, separated by tabs.
Writes one line a rule: its name, "complete" (the series ends within them) or
"cut", and its occurrences, each as "20240229T090000", separated by tabs. A
rule dateutil does not take gives no occurrences."""
import datetime
import sys

from dateutil import rrule


def parse(text):
    if "T" in text:
        return datetime.datetime.strptime(text.rstrip("Z"), "%Y%m%dT%H%M%S")
    return datetime.datetime.strptime(text, "%Y%m%d")


def naive(rule):
    # The series is laid out on one clock: an UNTIL in UTC is read on it.
    parts = []
    for part in rule.split(";"):
        if part.startswith("UNTIL=") and part.endswith("Z"):
            part = part[:-1]
        parts.append(part)
    return ";".join(parts)


def main():
    out = sys.stdout
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        name, start, text, last_year, most = line.split("\t")
        last_year, most = int(last_year), int(most)
        occurrences = []
        complete = True
        try:
            series = rrule.rrulestr(naive(text), dtstart=parse(start))
            for raw, at in enumerate(series):
                if at.year > last_year or raw >= most:
                    complete = False
                    break
                occurrences.append(at.strftime("%Y%m%dT%H%M%S"))
        except ValueError:
            occurrences, complete = [], True
        out.write("\t".join([name, "complete" if complete else "cut"] + occurrences) + "\n")


if __name__ == "__main__":
    main()
