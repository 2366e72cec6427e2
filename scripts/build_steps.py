#!/usr/bin/env python3
"""The slowest steps of the last build of a build folder, from ninja's log, as a Markdown table.

    python3 scripts/build_steps.py build [COUNT]

Lists the COUNT slowest steps (20 unless given), then every link of a program or the plug-in, each as the target that
owns it and the file it makes ("brindlex_engine: core/QBManager.cpp.o"), with its wall-clock
seconds. Ninja keeps one line per step and build; only the last build of each output counts.
"""
import os, re, subprocess, sys


def steps(build_dir):
    """Seconds per step; a step that makes several files is named by the first of them."""
    latest, seen = {}, set()
    with open(os.path.join(build_dir, '.ninja_log'), encoding='utf-8') as log:
        lines = [line.rstrip('\n').split('\t') for line in log if not line.startswith('#')]
    for start, end, _, output, command in reversed([f for f in lines if len(f) == 5]):
        if output in latest or (start, end, command) in seen:
            continue
        seen.add((start, end, command))
        latest[output] = (int(end) - int(start)) / 1000.0
    return latest


def links(build_dir):
    """The files that linking makes: programs and the plug-in."""
    targets = subprocess.run(['ninja', '-C', build_dir, '-t', 'targets', 'all'],
                             capture_output=True, text=True, check=True).stdout
    return {line.rsplit(': ', 1)[0] for line in targets.splitlines()
            if re.search(r': CXX_(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)_LINKER', line)
            and not line.split(': ')[0].endswith('.cmake')}


def readable(output):
    match = re.match(r'(?:(.*)/)?CMakeFiles/([^/]+)\.dir/(.*)', output)
    if not match:
        return output
    folder, target, made = match.groups()
    target = f'{folder}/{target}' if folder else target
    return f'{target}: {made}'


def table(rows):
    return ['| step | time |', '|---|---|'] + [f'| {readable(o)} | {t:.0f} s |' for o, t in rows]


if __name__ == '__main__':
    build_dir = sys.argv[1] if len(sys.argv) > 1 else 'build'
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    latest = steps(build_dir)
    ordered = sorted(latest.items(), key=lambda item: -item[1])
    print(f'{len(latest)} steps, {sum(latest.values()):.0f} s in all')
    print('\n'.join(table(ordered[:count])))
    print()
    linked = links(build_dir)
    print('\n'.join(table([(o, t) for o, t in ordered if o in linked])))
