#!/usr/bin/env python3
"""Writes cmake/UnityGroups.cmake: which of our units compile together, several to one compiler run.

Each compiler run of ours parses the framework's headers first, which costs more than most of our units
themselves: batched, a build parses them once a batch instead of once a unit. Units in one batch share one
translation unit, so a batch holds only units that
  - declare no file-local name (anonymous namespace, `static`) that another declares too (an error, unless
    the two are the same type alias), and no file-local function whose name another unit or a header it
    includes may call unqualified: an overload from another unit could be picked without a word;
  - open the same namespaces with `using namespace`, and bring in no name with a using-declaration or alias
    at file scope that another unit may look up as a different one: both reach the units after them;
  - define, undefine or set no macro or pragma of their own (these compile alone, as do new units until this
    script runs again).
Run it from the top of the tree after adding, renaming or removing a unit: python3 scripts/unity_groups.py
(--check only tells whether the written batches still keep these rules).
"""
import glob
import os
import re
import sys

root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
batchSize = 8

# The targets' own units, as their CMake globs list them (paths from the top of the tree).
targets = {
    "Quorvane91": (["processor/*.cpp", "ui/**/*.cpp", "ui3d/**/*.cpp"], []),
    "engine_tests": (["tests/engine/*.cpp"], []),
    "processor_tests": (["tests/processor/*.cpp"], []),
    "qrv_pixel_tests": (["tests/gui/ui3d/SoftwareZBuffer3D*Test.cpp", "tests/gui/ui3d/ZBuffer*Test.cpp",
                         "tests/gui/ui3d/*PaintTest.cpp", "tests/gui/ui3d/*SceneTest.cpp",
                         "tests/gui/ui3d/ViewFrameHashTest.cpp", "tests/gui/GuiTestSupport.cpp",
                         "tests/gui/XServerWatch.cpp", "tests/processor/ProcessorHarness.cpp"], []),
    "gui_tests": (["tests/gui/*.cpp", "tests/gui/ui3d/*.cpp"], ["qrv_pixel_tests"]),
}
# Units that set the framework's macros before their includes.
alone = {"ui3d/core/WindowSystemQueue.cpp", "tests/gui/X11Queue.cpp"}

def strip(src):
    src=re.sub(r'//[^\n]*','',src); src=re.sub(r'/\*.*?\*/','',src,flags=re.S)
    src=re.sub(r'R"(\w*)\((.*?)\)\1"','""',src,flags=re.S)
    src=re.sub(r'"(\\.|[^"\\\n])*"','""',src); src=re.sub(r"'(\\.|[^'\\\n])*'","''",src)
    return src
inc=re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]',re.M)
def resolve(name,cur):
    for base in [os.path.dirname(cur),root]:
        p=os.path.normpath(os.path.join(base,name))
        if os.path.isfile(p): return p
def closure(path,seen):
    for n in inc.findall(open(path,errors='ignore').read()):
        p=resolve(n,path)
        if p and p not in seen: seen.add(p); closure(p,seen)
    return seen
ident=re.compile(r'[A-Za-z_]\w*')
# The names a unit may look up unqualified: a member access or a name qualified by a class or namespace
# never finds another unit's file-local name.
def free(s):
    out=set()
    for m in re.finditer(r'[A-Za-z_]\w*',s):
        pre=s[:m.start()].rstrip()[-2:]
        if pre.endswith('.') or pre.endswith('->'): continue
        if pre.endswith('::'):
            k=s[:m.start()].rstrip()[:-2].rstrip()
            if k and (k[-1].isalnum() or k[-1] in '_>'): continue
        out.add(m.group(0))
    return out
def toplevel(body):
    d=0; out=[]
    for ch in body:
        if ch=='{': d+=1; out.append(ch if d==1 else ' ')
        elif ch=='}': out.append(ch if d==1 else ' '); d-=1
        elif d==0: out.append(ch)
    return ''.join(out)
kw={'if','for','while','switch','return','operator','const','constexpr','static','inline','auto','sizeof','decltype','noexcept','override','template','typename','using','namespace','struct','class','enum','void','int','float','double','bool','char','unsigned','static_assert'}
# A unit's file-local names: (functions, other names with their declarations). Functions overload, so a
# batch-mate's call could silently pick another unit's; a type or variable of the same name is an error.
def locals_(src):
    funcs=set(); other={}
    for m in re.finditer(r'namespace\s*\{',src):
        i=m.end(); d=1; j=i
        while j<len(src) and d:
            d+= (src[j]=='{') - (src[j]=='}'); j+=1
        top=toplevel(src[i:j-1])
        for stmt in re.split(r'[;}]',top):
            st=stmt.strip()
            al=re.match(r'using\s+(\w+)\s*=\s*(.*)$',st,re.S)
            if al: other[al.group(1)]=' '.join(al.group(2).split()); continue
            ty=re.match(r'(?:template\s*<[^{]*>\s*)?(?:struct|class|enum class|enum|union|namespace)\s+(\w+)',st)
            if ty: other[ty.group(1)]=None; continue
            parts=re.split(r'([=({])',stmt,1)
            head=re.sub(r'<[^<>]*>','',re.sub(r'<[^<>]*>','',parts[0]))
            ids=re.findall(r'(?<![:.>\w])([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*$',head)
            if not ids or ids[-1] in kw: continue
            # A macro's use (a test's TEST(...)) declares nothing of this unit's own: a name in capitals
            # with nothing before it. With a type before it, it is a function (a colour helper C (argb)).
            if len(parts)>1 and parts[1]=='(' and re.fullmatch(r'\s*[A-Z][A-Z0-9_]*\s*',head): continue
            if len(parts)>1 and parts[1]=='(': funcs.add(ids[-1])
            else: other[ids[-1]]=None
    for m in re.finditer(r'^\s*static\s+[^;(=]*?\b([A-Za-z_]\w*)\s*([\(=\[{;])',src,re.M):
        if m.group(1) in kw: continue
        if m.group(2)=='(': funcs.add(m.group(1))
        else: other[m.group(1)]=None
    # Using-declarations and aliases outside any function or class reach the units after this one too.
    for m in re.finditer(r'^using\s+(?!namespace\b)([^;=]*?)\s*(=\s*([^;]*))?;',src,re.M):
        name=re.split(r'::|\s',m.group(1).strip())[-1]
        if m.group(2): other[name]=' '.join(m.group(3).split())
        else: funcs.add(name); other.setdefault('using ' + name, m.group(1).strip())
    return funcs,other


def units(target):
    patterns, minus = targets[target]
    found = sorted({f for p in patterns for f in glob.glob(p, recursive=True)})
    for other in minus:
        found = [f for f in found if f not in units(other)]
    if target == "processor_tests":
        found = [f for f in found if f != "tests/processor/ProcessorHarness.cpp"]
    return found


def facts(files):
    """What decides which units may share a batch; units that must compile alone are left out."""
    info = {}
    for f in files:
        s = strip(open(f, errors="ignore").read())
        if f in alone or re.search(r"^\s*#\s*(define|undef|pragma)", s, re.M):
            continue
        toks = free(s)
        for h in closure(f, set()):
            toks |= free(strip(open(h, errors="ignore").read()))
        info[f] = (locals_(s), toks, frozenset(re.findall(r"using\s+namespace\s+([\w:]+)\s*;", s)))
    return info


def clash(info, a, b):
    def clash1(a, b):
        fa, oa = info[a][0]
        fb, ob = info[b][0]
        # Another unit's very same using-declaration is no clash.
        for n in fa & info[b][1]:
            mine = oa.get("using " + n)
            if mine is None or mine != ob.get("using " + n):
                return True
        return any(n in fb or (n in ob and (d is None or ob[n] != d)) for n, d in oa.items())

    return info[a][2] != info[b][2] or clash1(a, b) or clash1(b, a)


def batches(files):
    info = facts(files)
    # The most constrained units first, each into the fullest batch it fits.
    names = list(info)
    degree = {f: sum(clash(info, f, x) for x in names if x != f) for f in names}
    groups = [[] for _ in range(-(-len(names) // batchSize))]
    for f in sorted(names, key=lambda f: (-degree[f], f)):
        fits = [g for g in groups if len(g) < batchSize and not any(clash(info, f, x) for x in g)]
        if fits:
            max(fits, key=len).append(f)
        else:
            groups.append([f])
    return sorted(sorted(g) for g in groups if len(g) > 1)


def committed():
    """The batches cmake/UnityGroups.cmake holds, per target."""
    groups, target = {}, None
    for line in open("cmake/UnityGroups.cmake"):
        m = re.match(r"set\(QRV_UNITY_GROUPS_(\w+)", line)
        if m:
            target = m.group(1)
            groups[target] = []
        elif target and re.match(r'\s*"', line):
            groups[target].append(line.strip().strip('"').split())
    return groups


def check():
    """A unit edited after the batches were written may no longer fit its batch: a clash the compiler
    would not report (an overload picked from a batch-mate) must fail here instead."""
    problems = []
    for target, groups in committed().items():
        for group in groups:
            present = [f for f in group if os.path.isfile(f)]
            problems += [f"{f}: in a batch of {target}, but not in the tree" for f in group if f not in present]
            info = facts(present)
            problems += [f"{f}: sets a macro or pragma of its own, so it must compile alone" for f in present if f not in info]
            problems += [f"{a} and {b}: may no longer share a batch of {target}"
                         for i, a in enumerate(present) for b in present[i + 1:]
                         if a in info and b in info and clash(info, a, b)]
    for p in problems:
        print(p)
    if problems:
        print("Run python3 scripts/unity_groups.py to write the batches again.")
    return 1 if problems else 0


os.chdir(root)
if sys.argv[1:] == ["--check"]:
    sys.exit(check())
out = ["# Written by scripts/unity_groups.py: run it again after adding, renaming or removing a unit.",
       "# Each string is one batch of a target's units compiled together (see the script for the rules)."]
for target in targets:
    out.append(f"set(QRV_UNITY_GROUPS_{target}")
    for g in batches(units(target)):
        out.append('    "' + " ".join(g) + '"')
    out.append(")")
open("cmake/UnityGroups.cmake", "w").write("\n".join(out) + "\n")
