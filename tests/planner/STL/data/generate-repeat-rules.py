#!/usr/bin/env python3
"""Fills in the expected occurrences of the "rfc:" rows of repeat-rules.txt
with python-dateutil's RFC 5545 rules. Run once by hand after adding a row and
review the diff; the tests read the checked-in file and need no dateutil.

The rows chosen for "rfc:" mean the same in both systems: no day after the
28th for monthly series, no 29 February, no fifth week of a month. All-day
series occur at the default start time, 09:00."""
import datetime
import os
import sys

from dateutil import rrule

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "repeat-rules.txt")
DAYS = {"MO": rrule.MO, "TU": rrule.TU, "WE": rrule.WE, "TH": rrule.TH,
        "FR": rrule.FR, "SA": rrule.SA, "SU": rrule.SU}
FORMAT = "%Y-%m-%d %H:%M"


def parse_time(text):
    return datetime.datetime.strptime(text, FORMAT)


def parse_date(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d")


def occurrences(fields):
    (_, start, timing, kind, frequency, days, week_start, week, last, exceptions,
     window_from, window_to) = fields
    start = parse_time(start)
    if timing == "allday":
        start = start.replace(hour=9, minute=0)
    window_from, window_to = parse_time(window_from), parse_time(window_to)
    if kind == "none":
        return [start] if window_from <= start < window_to else []
    options = {"dtstart": start, "interval": int(frequency), "wkst": DAYS[week_start]}
    if last != "-":
        options["until"] = parse_date(last).replace(hour=23, minute=59)
    if kind == "daily":
        rule = rrule.rrule(rrule.DAILY, **options)
    elif kind == "weekly":
        rule = rrule.rrule(rrule.WEEKLY, byweekday=[DAYS[d] for d in days.split(",")], **options)
    elif kind == "monthly-week":
        n = int(week)
        n = -1 if n == -1 else n + 1
        rule = rrule.rrule(rrule.MONTHLY, byweekday=[DAYS[d](n) for d in days.split(",")],
                           **options)
    elif kind == "monthly-date":
        rule = rrule.rrule(rrule.MONTHLY, **options)
    elif kind == "yearly":
        rule = rrule.rrule(rrule.YEARLY, **options)
    else:
        raise ValueError(kind)
    series = rrule.rruleset()
    series.rrule(rule)
    if exceptions != "-":
        for day in exceptions.split(","):
            series.exdate(datetime.datetime.combine(parse_date(day).date(), start.time()))
    return [t for t in series.between(window_from, window_to, inc=True) if t < window_to]


def main():
    lines = []
    with open(PATH, encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if line.startswith("#") or not line.strip():
                lines.append(line)
                continue
            fields = [f.strip() for f in line.split("|")]
            if fields[-1].startswith("rfc:"):
                found = occurrences(fields[:-1])
                fields[-1] = "rfc: " + ", ".join(t.strftime(FORMAT) for t in found)
                line = " | ".join(fields)
            lines.append(line)
    with open(PATH, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
