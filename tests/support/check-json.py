#!/usr/bin/env python3
"""Checks what tessaly-os-update printed for scripts against its JSON Schema.

check-json.py SCHEMA events|list|version < OUTPUT

events: every line is one event of $defs/event, the first is start and the
last is result. list and version: the whole input is one document of that
definition. Prints each violation and exits 1 when there is one.
"""
import json
import sys

import jsonschema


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
        events = [value.get("event") for value in parsed]
        if not events or events[0] != "start":
            problems.append(f"events: the first is {events[:1]}, not start")
        if not events or events[-1] != "result" or events.count("result") != 1:
            problems.append(f"events: not exactly one result, last: {events[-1:]}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
