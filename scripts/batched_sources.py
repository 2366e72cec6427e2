#!/usr/bin/env python3
"""The list of cmake/BatchedSources.cmake: proposes it, or checks the committed one.

Without arguments, prints the proposed list: every test source and every source of the engine and
editor libraries, except a file whose namespace-level names (constants, types, functions, aliases)
meet those of an earlier file of its batch. The batch is chosen as brindlex_batch_sources does
(folder, then the MD5 of the file's name modulo 4 for tests, 6 for the product's sources). The names are found by a rough reading of the source, so the build has the last word:
a file it still stops on is taken out of the list by hand.

    python3 scripts/batched_sources.py > /tmp/list   # then compare with cmake/BatchedSources.cmake

With --check, fails when two listed files of one batch declare the same name (a test runs it):
a change to a listed file that would merge its helper with another file's in a batch, silently
where the two are overloads, is caught even when the batch still compiles.
"""
import hashlib, os, re, subprocess, sys
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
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
def qualified(statement, match):
    """A member defined outside its class ("void QBPanel::resized()") belongs to the class."""
    return statement[:match.start(1)].rstrip().endswith('::')
def names(path):
    text = strip(open(os.path.join(root,path),encoding='utf-8',errors='replace').read())
    text = re.sub(r'^\s*#[^\n]*', '', text, flags=re.M)
    out=set(); stack=[]; stmt=''
    for ch in text:
        if ch == '{':
            s = stmt.strip()
            braced = s + ' {'   # a brace-initialised constant ends in its brace
            opens_namespace = re.search(r'namespace\s*\w*\s*$', s)
            if all(k=='ns' for k in stack) and not opens_namespace:
                for p in decl:
                    m=p.search(braced)
                    if m and m.group(1) not in skip and not qualified(braced, m): out.add(m.group(1)); break
            stack.append('ns' if opens_namespace else 'x'); stmt=''
        elif ch == '}':
            if stack: stack.pop()
            stmt=''
        elif ch == ';':
            s = stmt.strip()
            if all(k=='ns' for k in stack) and not s.startswith('using namespace'):
                for p in decl:
                    m=p.search(s)
                    if m and m.group(1) not in skip and not qualified(s, m): out.add(m.group(1)); break
            stmt=''
        else: stmt+=ch
    return out
product_folders = ('core/', 'engine/', 'library/', 'editor/')
def batch(path):
    folder, name = os.path.split(path)
    k = 6 if path.startswith(product_folders) else 4
    return folder, int(hashlib.md5(name.encode()).hexdigest()[:6],16) % k
def listed():
    text = open(os.path.join(root,'cmake','BatchedSources.cmake'),encoding='utf-8').read()
    return re.findall(r'^\s*((?:tests|core|engine|library|editor)/\S+\.cpp)\s*$', text, flags=re.M)
def propose():
    files = sorted(subprocess.run(['git','ls-files','*.cpp'],cwd=root,capture_output=True,text=True).stdout.split())
    files = [f for f in files if f.startswith(('tests/',) + product_folders) and not f.startswith('tests/sanitizer/')]
    buckets={}; chosen=[]
    for f in files:
        seen=buckets.setdefault(batch(f),set()); n=names(f)
        if n & seen:
            print('left out', f, sorted(n & seen), file=sys.stderr); continue
        seen |= n; chosen.append(f)
    print('\n'.join(chosen))
def check():
    owners={}; clashes=0
    for f in listed():
        if not os.path.exists(os.path.join(root,f)):
            continue
        seen=owners.setdefault(batch(f),{})
        for name in sorted(names(f)):
            if name in seen:
                print(f'{f} and {seen[name]} share a batch and both declare "{name}": rename '
                      f'it in one of them, or take one out of cmake/BatchedSources.cmake')
                clashes+=1
            else:
                seen[name]=f
    return 1 if clashes else 0
if __name__ == '__main__':
    if sys.argv[1:] == ['--check']:
        sys.exit(check())
    propose()
