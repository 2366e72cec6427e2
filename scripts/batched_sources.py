#!/usr/bin/env python3
"""Proposes the list of cmake/BatchedSources.cmake: every test source, except a file whose
namespace-level names (constants, types, functions, aliases) meet those of an earlier file of its
batch. The batch is chosen as brindlex_batch_sources does (folder, then the MD5 of the file's name
modulo 4). The names are found by a rough reading of the source, so the build has the last word:
a file it still stops on is taken out of the list by hand.

    python3 scripts/batched_sources.py > /tmp/list   # then compare with cmake/BatchedSources.cmake
"""
import hashlib, os, re, subprocess, sys
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
files = sorted(subprocess.run(['git','ls-files','tests/*.cpp'],cwd=root,capture_output=True,text=True).stdout.split())
files = [f for f in files if not f.startswith('tests/sanitizer/')]
decl = [re.compile(r'(?:constexpr|const)\s+[\w:<>,\s\*&]+?\b(\w+)\s*(?:=|\{|\[)'),
        re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:struct|class|enum class|enum|union)\s+(\w+)'),
        re.compile(r'^using\s+(\w+)\s*='),
        re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:static\s+|inline\s+)*[\w:<>,\*&\s]+?\b(\w+)\s*\('),
        re.compile(r'^(?:static\s+)?[\w:<>]+\s+(\w+)\s*[;=({]')]
skip = {'TEST','TEST_F','TEST_P','INSTANTIATE_TEST_SUITE_P','main','operator','BRINDLEX_SNAPSHOT'}
def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'R"\((.*?)\)"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])'", "''", text)
    return text
def names(path):
    text = strip(open(os.path.join(root,path),encoding='utf-8',errors='replace').read())
    text = re.sub(r'^\s*#[^\n]*', '', text, flags=re.M)
    out=set(); stack=[]; stmt=''
    for ch in text:
        if ch == '{':
            s = stmt.strip()
            if all(k=='ns' for k in stack):
                for p in decl:
                    m=p.search(s)
                    if m and m.group(1) not in skip: out.add(m.group(1)); break
            stack.append('ns' if re.search(r'namespace\s*\w*\s*$', s) else 'x'); stmt=''
        elif ch == '}':
            if stack: stack.pop()
            stmt=''
        elif ch == ';':
            s = stmt.strip()
            if all(k=='ns' for k in stack) and not s.startswith('using namespace'):
                for p in decl:
                    m=p.search(s)
                    if m and m.group(1) not in skip: out.add(m.group(1)); break
            stmt=''
        else: stmt+=ch
    return out
def batch(path, k=4):
    folder, name = os.path.split(path)
    return folder, int(hashlib.md5(name.encode()).hexdigest()[:6],16) % k
buckets={}; chosen=[]
for f in files:
    seen=buckets.setdefault(batch(f),set()); n=names(f)
    if n & seen:
        print('left out', f, sorted(n & seen), file=sys.stderr); continue
    seen |= n; chosen.append(f)
print('\n'.join(chosen))
