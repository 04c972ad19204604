#!/usr/bin/env python3
"""Checks what tessaly-os-update printed for scripts against its JSON Schema.

check-json.py SCHEMA events|list|version < OUTPUT

events: every line is one event of $defs/event, the first is start and the
last is the result (with --all: each instrument's result ends its events,
and the summary comes last). list and version: the whole input is one document of that
definition. Prints each violation and exits 1 when there is one.
"""
import json
import sys

import jsonschema


def stream_problems(events):
    """The order a stream keeps: start first, and a result last; with --all
    one result per instrument, after which nothing of that instrument comes,
    and the summary last."""
    problems = []
    if not events or events[0].get("event") != "start":
        problems.append(f"events: the first is not start: {events[:1]}")
    ended = set()
    results = 0
    for number, event in enumerate(events, 1):
        serial = event.get("serialNumber") if event.get("event") != "instrument" else None
        if serial in ended:
            problems.append(f"events {number}: after the result of {serial or 'the run'}: {event}")
        if event.get("event") == "result":
            ended.add(serial)
            results += 1
    # An instrument event names its serial number in any run; any other
    # event only when several instruments update.
    several = any("serialNumber" in event and event.get("event") != "instrument" for event in events)
    if not events or events[-1].get("event") != "result":
        problems.append("events: the last is not a result")
    elif several and not events[-1].get("summary"):
        problems.append("events: several instruments, but the last is no summary")
    elif not several and results != 1:
        problems.append(f"events: {results} results for one run")
    return problems


def main():
    schema_path, kind = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as stream:
        schema = json.load(stream)
    jsonschema.Draft202012Validator.check_schema(schema)
    definition = dict(schema, **{"$ref": "#/$defs/" + {"events": "event"}.get(kind, kind)})
    definition.pop("anyOf")
    validator = jsonschema.Draft202012Validator(definition)
    text = sys.stdin.read()
    documents = text.splitlines() if kind == "events" else [text]
    problems = []
    parsed = []
    for number, document in enumerate(documents, 1):
        try:
            value = json.loads(document)
        except ValueError as error:
            problems.append(f"{kind} {number}: no JSON: {error}: {document!r}")
            continue
        parsed.append(value)
        for error in validator.iter_errors(value):
            path = "/".join(str(part) for part in error.absolute_path)
            problems.append(f"{kind} {number}: at '{path}': {error.message}: {document}")
    if kind == "events" and not problems:
        problems += stream_problems(parsed)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
