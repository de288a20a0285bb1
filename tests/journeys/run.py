#!/usr/bin/python3
"""Runs one journey through the real app:
    run.py JOURNEY.py --bin BUILD/bin --sync BUILD/server/quorvane-sync --out FOLDER
A journey that fails leaves, in FOLDER/failure/, the last pictures of each device's screen, what
its accessibility tree last showed and the app's stderr."""

import argparse
import importlib.util
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness.peers import CannotRunHere  # noqa: E402
from harness.world import World  # noqa: E402

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for the journeys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("journey")
    parser.add_argument("--bin", required=True)
    parser.add_argument("--sync", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the last pictures even when it passes")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    options = parser.parse_args()

    name = os.path.splitext(os.path.basename(options.journey))[0]
    folder = os.path.abspath(os.path.join(options.out, name))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    started = time.monotonic()

    def log(text):
        print(f"[{time.monotonic() - started:6.1f} s] {text}", flush=True)

    sys.path.insert(0, os.path.dirname(os.path.abspath(options.journey)))  # the journeys' shared steps
    spec = importlib.util.spec_from_file_location(name, options.journey)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    print(f"Journey: {name}\n{(module.__doc__ or '').strip()}\n", flush=True)

    world = None
    status = 0
    try:
        world = World(folder, os.path.abspath(options.bin), os.path.abspath(options.sync), options.source, log)
        module.journey(world)
        log("the journey ended as it should")
        if options.keep:
            world.save_evidence(os.path.join(folder, "pictures"), "at the end")
    except CannotRunHere as reason:
        status = SKIPPED
        print("Skipped:", reason)
    except Exception:
        status = 1
        traceback.print_exc()
        if world is not None:
            evidence = os.path.join(folder, "failure")
            for path in world.save_evidence(evidence):
                print("picture:", path)
            print("evidence (pictures, last look, app stderr):", evidence)
    finally:
        if world is not None:
            world.stop()
    print(f"Time: {time.monotonic() - started:.1f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
