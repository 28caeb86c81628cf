#!/usr/bin/python3
"""Checks the Json and Csv answers of ZeltoSrv against its results table, over HTTP.

    check_answers.py --url URL --project PROJECT --schema SCHEMA [--label LABEL]

URL is the address of ZeltoSrv.exe, PROJECT the project of the Cars sample. For every request
of the table below the Table page, the Json answer and the Csv answer are fetched with the same
search fields:
  - the Json answer validates against the JSON Schema SCHEMA (jsonschema, Draft 7);
  - its rows are the Table page's rows: the same keys in the same order, the same rank and grade
    of every row, and for every shown column the same grade symbol and text;
  - the exact scores of each row give its rank again with the weights of its targets;
  - the Csv answer, read back by the csv module, holds the same ranks, values and scores.
Then every failure kind answers its status and code. Prints one line per check; exits 1 when
any failed.
"""

import argparse
import csv
import html
import io
import json
import math
import re
import sys
import urllib.error
import urllib.parse
import urllib.request

import jsonschema

# Search fields of the sample (after Project=...), as a visitor or a front-end sends them.
REQUESTS = [
    "Make=Honda&Price=9000",
    "Make=Honda&Price=9000&Colour=RED&RI_Make=Very&RI_Price=Most&RI_Colour=Little",
    "Year=2020&Mileage=20000&RI_Year=Most&RI_Mileage=Very",
    "Price=min&Colour=BLUE&ZipCode=10001&RI_Price=Very&RI_Colour=Some&RI_ZipCode=Little",
    "Make=Toyta&Price=12000",
    "Make=Ford&Model=Fiesta&BO_Model=1",
    "Price=15000&MU_Price=LESSTHAN&Year=2018",
    "Price=5000&MM_Price=Less&FF_Price=0.5&Make=Honda",
    "ListingDate=2024-06-01&RI_ListingDate=Most&Dealer=Smith",
    "Price=about 9000&Make=Opel",
    "Make=Morgan&Model=Clio&Price=250000&Year=2025&Colour=PINK",
    "ZltHdr2=ZltHdr2",
    "",
]
# The notices some of them must carry (kinds), besides the same notices as the Table page.
NOTICES = {
    "Make=Toyta&Price=12000": ["no-such-value"],
    "Price=about 9000&Make=Opel": ["not-a-number"],
    "ZltHdr2=ZltHdr2": ["no-target"],
}

failures = 0


def check(label, ok, detail=""):
    global failures
    if ok:
        print(f"ok: {label}")
    else:
        failures += 1
        print(f"FAILED: {label}{': ' + detail if detail else ''}")


def fetch(url):
    """(status, headers, body bytes) of a GET."""
    try:
        with urllib.request.urlopen(url, timeout=60) as reply:
            return reply.status, reply.headers, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def query(fields):
    """The search fields percent-encoded as a form would send them."""
    pairs = [piece.split("=", 1) for piece in fields.split("&") if piece]
    return "".join("&" + urllib.parse.quote(k) + "=" + urllib.parse.quote(v) for k, v in pairs)


RANK_CELL = re.compile(
    r'<td align=center><A HREF="ZeltoSrv\.exe\?RowDetail&Page=detail\.htz&Key=([0-9]+)&'
    r'Project=[^"&]*&KeyColumn=Id[^"]*"><IMG SRC="/ZeltoIcons/grade([1-9])\.gif" ?BORDER=0> ?'
    r'<i><font size=-2> ([0-9]+) </i></font></A></td>')
CELL = re.compile(r"<td[^>]*>(.*?)</td>", re.S)
LINK = re.compile(r'^<A HREF="[^"]*"[^>]*>(.*)</A>$', re.S)
SYMBOL = re.compile(r'^<IMG SRC="/ZeltoIcons/grade([1-9])\.gif" ?(?:BORDER=0)?> ?')
SCORE = re.compile(r"^<i><font size=-2> [0-9]+ </i></font>")


def table_rows(html):
    """Per result row of a Table page: key, grade, rank and per data cell (grade or None, text)."""
    rows = []
    for line in re.findall(r"\n<tr>\n(<td align=center><A HREF=\"ZeltoSrv\.exe\?RowDetail.*?)\n</tr>",
                           html, re.S):
        head = RANK_CELL.match(line)
        if not head:
            continue
        cells = []
        for content in CELL.findall(line[head.end():]):
            linked = LINK.match(content)
            if linked:
                content = linked.group(1)
            grade = None
            symbol = SYMBOL.match(content)
            if symbol:
                grade = int(symbol.group(1))
                content = content[symbol.end():]
            content = SCORE.sub("", content)
            cells.append((grade, content))
        rows.append({"key": int(head.group(1)), "grade": int(head.group(2)),
                     "rank": int(head.group(3)), "cells": cells})
    return rows


def csv_value(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)
    return str(value)


def check_request(args, validator, fields):
    label = f"{args.label} {fields or '(no fields)'}"
    rest = f"&Project={urllib.parse.quote(args.project)}{query(fields)}"
    address = lambda command: f"{args.url}?{command}{rest}"
    status, _, table = fetch(address("Table"))
    check(f"{label}: Table answers", status == 200, str(status))
    status, headers, body = fetch(address("Json"))
    check(f"{label}: Json answers 200 with its type",
          status == 200 and headers.get("Content-Type") == "application/json; charset=utf-8",
          f"{status} {headers.get('Content-Type')}")
    answer = json.loads(body.decode("utf-8"))
    errors = [e.message for e in validator.iter_errors(answer)]
    check(f"{label}: Json matches the schema", not errors, "; ".join(errors[:3]))
    if errors or "error" in answer:
        return
    page_html = table.decode("utf-8", "replace")
    page = table_rows(page_html)
    rows = answer["rows"]
    if answer["searched"]:
        check(f"{label}: the Table page has ranked rows", len(page) > 0 and page[0]["cells"])
    notices = re.search(r'<div class="zelto-notice">(.*?)</div>', page_html, re.S)
    page_notices = [html.unescape(re.sub(r"<[^>]*>", "", line))
                    for line in notices.group(1).split("<br>\n")] if notices else []
    check(f"{label}: the Table page's notices as data", [n["text"] for n in answer["notices"]] ==
          page_notices, f"{[n['text'] for n in answer['notices']]} vs {page_notices}")
    kinds = [n["kind"] for n in answer["notices"]]
    check(f"{label}: notices {NOTICES.get(fields, [])}",
          all(kind in kinds for kind in NOTICES.get(fields, [])), str(kinds))
    check(f"{label}: searched as the Table page", answer["searched"] == bool(page) or
          (answer["searched"] and not rows), f"searched={answer['searched']}, {len(page)} rows")
    check(f"{label}: same keys in the same order", [r["key"] for r in rows] == [r["key"] for r in page],
          f"{[r['key'] for r in rows][:8]} vs {[r['key'] for r in page][:8]}")
    check(f"{label}: same ranks and grades",
          [(r["rank"], r["grade"]) for r in rows] == [(r["rank"], r["grade"]) for r in page])
    cells_same = all(
        [(c["grade"], c["text"]) for c in r["cells"]] == t["cells"] for r, t in zip(rows, page))
    check(f"{label}: every cell has the Table's grade symbol and text", cells_same,
          next((f"{[(c['grade'], c['text']) for c in r['cells']]} vs {t['cells']}"
                for r, t in zip(rows, page)
                if [(c["grade"], c["text"]) for c in r["cells"]] != t["cells"]), ""))
    paging = answer["paging"]
    check(f"{label}: paging counts the rows", paging["rows"] == len(rows) and
          paging["ranked"] == len(rows) and not paging["more"], json.dumps(paging))

    # The rank again from the exact scores and the targets' weights.
    weights = {t["column"]: t["weight"] for t in answer["targets"]}
    names = [c["name"] for c in answer["columns"]]
    recomputed = True
    for row in rows:
        total = weight = 0.0
        for name, cell in zip(names, row["cells"]):
            if cell["score"] is not None:
                total += cell["score"] * weights[name]
                weight += weights[name]
        if weight == 0:
            recomputed = recomputed and (row["score"] is None or row["rank"] == 0)
            continue
        recomputed = (recomputed and abs(total / weight - row["score"]) < 1e-9 and
                      math.trunc(total / weight) == row["rank"])
    check(f"{label}: the exact scores give every rank with the targets' weights", recomputed)

    # The same rows as CSV.
    status, headers, body = fetch(address("Csv"))
    check(f"{label}: Csv answers 200 with its type and file name",
          status == 200 and headers.get("Content-Type") == "text/csv; charset=utf-8" and
          headers.get("Content-Disposition") ==
          f'attachment; filename="{args.project.split("/")[-1]}.csv"',
          f"{status} {headers.get('Content-Type')} {headers.get('Content-Disposition')}")
    records = list(csv.reader(io.StringIO(body.decode("utf-8"), newline="")))
    header = ["Rank"]
    for column in answer["columns"]:
        header.append(column["name"])
        if column["scored"]:
            header.append(column["name"] + " score")
    check(f"{label}: Csv header", records[:1] == [header], f"{records[:1]} vs {header}")
    expected = []
    for row in rows:
        record = [csv_value(row["rank"])]
        for column, cell in zip(answer["columns"], row["cells"]):
            record.append(csv_value(cell["value"]))
            if column["scored"]:
                record.append(cell["score"])
        expected.append(record)
    same = len(records) == len(expected) + 1
    for got, want in zip(records[1:], expected):
        for g, w in zip(got, want):
            if isinstance(w, float) or (w is None):
                same = same and ((w is None and g == "") or (g != "" and float(g) == w))
            else:
                same = same and g == w
        same = same and len(got) == len(want)
    check(f"{label}: Csv rows are the Json rows", same, f"{len(records) - 1} records")


def check_failures(args, validator):
    cases = [
        ("no Project field", "Make=Honda", 400, "noProjectField"),
        ("empty Project", "Project=&Make=Honda", 400, "noProjectName"),
        ("Start no number", f"Project={args.project}&Make=Honda&Start=x", 400, "badStart"),
        ("Rows no number", f"Project={args.project}&Make=Honda&Rows=1e3", 400, "badRows"),
        ("missing project", "Project=Cars/NoSuchProject&Make=Honda", 404, "projectNotFound"),
    ]
    if args.unreachable:
        cases.append(("database unreachable", f"Project={args.unreachable}&Make=Honda", 503,
                      "databaseUnreachable"))
    if args.no_table:
        cases.append(("search fails", f"Project={args.no_table}&Make=Honda", 500, "searchFailed"))
    for label, fields, status_wanted, code in cases:
        for command in ("Json", "Csv"):
            status, headers, body = fetch(f"{args.url}?{command}{query(fields)}")
            answer = json.loads(body.decode("utf-8"))
            errors = [e.message for e in validator.iter_errors(answer)]
            check(f"{args.label} {command} {label}: status {status_wanted}, code {code}",
                  status == status_wanted and answer.get("error") == code and not errors and
                  answer.get("status") == status_wanted and
                  headers.get("Content-Type") == "application/json; charset=utf-8",
                  f"{status} {body[:200]!r} {errors[:2]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--project", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--label", default="")
    parser.add_argument("--unreachable", help="a project whose data source refuses to connect")
    parser.add_argument("--no-table", help="a project whose table is missing")
    args = parser.parse_args()
    with open(args.schema, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    for fields in REQUESTS:
        check_request(args, validator, fields)
    check_failures(args, validator)
    if failures:
        print(f"{failures} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
