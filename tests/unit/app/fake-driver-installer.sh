#!/bin/sh
# Stands in for the driver installer where a test only looks at its launch.
exit 0
