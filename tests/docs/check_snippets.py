"""Checks every configuration snippet of the sysop's guide with a parser of its kind, so that what a
sysop copies into a BBS parses there: each fenced block's info string names the kind.

  hjson    ENiGMA's menu files: the hjson command of the npm package hjson must parse it, and every
           "action" must be a string naming an @-target (an unquoted value runs to its line's end)
  ini      configparser, strict, as Synchronet's install-xtrn.ini and Magicka's doors.ini are read;
           Synchronet's settings, event and type values are checked against its constant names
  sh       sh -n
  doorcfg  tt_dos check with the block as its configuration file: no line of it may warn

The shipped data/door.cfg and data/install-xtrn.ini are checked the same way.

Usage: check_snippets.py GUIDE DATA_DIR TT_DOS
"""

import configparser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Names of Synchronet's sbbsdefs.js that install-xtrn.js evaluates in these keys.
SYNCHRONET_NAMES = {
    "settings": {"XTRN_MULTIUSER", "XTRN_ANSI", "XTRN_IO_INTS", "XTRN_MODUSERDAT",
                 "XTRN_WWIVCOLOR", "XTRN_EVENTONLY", "XTRN_STARTUPDIR", "XTRN_REALNAME",
                 "XTRN_NATIVE", "XTRN_CHKTIME", "XTRN_LWRCASE", "XTRN_SH", "XTRN_PAUSE",
                 "XTRN_NOECHO"},
    "event": {"EVENT_LOGON", "EVENT_LOGOFF", "EVENT_NEWUSER", "EVENT_BIRTHDAY", "EVENT_POST",
              "EVENT_UPLOAD", "EVENT_DOWNLOAD"},
    "type": {"XTRN_NONE", "XTRN_SBBS", "XTRN_WWIV", "XTRN_GAP", "XTRN_RBBS", "XTRN_WILDCAT",
             "XTRN_PCBOARD", "XTRN_SPITFIRE", "XTRN_UTI", "XTRN_SR", "XTRN_RBBS1", "XTRN_TRIBBS",
             "XTRN_DOOR32"},
}
MAGICKA_KEYS = {"command", "stdio", "codepage"}
FEWEST = {"hjson": 2, "ini": 2, "sh": 2, "doorcfg": 2}


def blocks(text):
    """(kind, body, line) of every fenced block with an info string; indented fences count."""
    found = []
    lines = text.split("\n")
    k = 0
    while k < len(lines):
        opening = re.match(r"^( *)```(\w+)\s*$", lines[k])
        if not opening:
            k += 1
            continue
        indent, kind, start = len(opening.group(1)), opening.group(2), k + 1
        body = []
        k += 1
        while k < len(lines) and lines[k].strip() != "```":
            body.append(lines[k][indent:] if lines[k][:indent].strip() == "" else lines[k])
            k += 1
        found.append((kind, "\n".join(body) + "\n", start))
        k += 1
    return found


def actions(value):
    if isinstance(value, dict):
        for key, inner in value.items():
            if key == "action":
                yield inner
            yield from actions(inner)
    elif isinstance(value, list):
        for inner in value:
            yield from actions(inner)


def check_hjson(body, work):
    hjson = shutil.which("hjson")
    if hjson is None:
        return "the hjson command is missing: install the npm package hjson (npm install -g hjson)"
    path = os.path.join(work, "snippet.hjson")
    with open(path, "w", encoding="utf-8") as out:
        out.write(body)
    run = subprocess.run([hjson, "-c", path], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        return "does not parse as Hjson: " + (run.stderr or run.stdout).strip()
    for action in actions(json.loads(run.stdout)):
        if not isinstance(action, str) or not re.fullmatch(r"@\w+:\w+", action):
            return "an action is not an @-target: %r" % (action,)
    return ""


def check_ini(body, _work):
    parser = configparser.ConfigParser(interpolation=None, strict=True,
                                       comment_prefixes=(";", "#"), inline_comment_prefixes=None)
    try:
        # install-xtrn.ini's root keys come before any section.
        parser.read_string("[root]\n" + body)
    except configparser.Error as error:
        return "does not parse as INI: %s" % error
    if len(parser.sections()) < 2:
        return "holds no section"
    for section in parser.sections():
        for key, value in parser.items(section):
            if section.startswith(("prog:", "event:")) and key in SYNCHRONET_NAMES:
                names = {name.strip() for name in value.split("|")}
                unknown = names - SYNCHRONET_NAMES[key]
                if unknown:
                    return "[%s] %s names no Synchronet constant: %s" % (section, key, unknown)
            if section != "root" and not section.startswith(("prog:", "event:")):
                if key not in MAGICKA_KEYS:
                    return "[%s] %s is not a key of Magicka's doors.ini" % (section, key)
                if key == "stdio" and value not in ("true", "false"):
                    return "[%s] Stdio is %r, not true or false" % (section, value)
    return ""


def check_sh(body, work):
    path = os.path.join(work, "snippet.sh")
    with open(path, "w", encoding="utf-8") as out:
        out.write(body)
    run = subprocess.run(["sh", "-n", path], capture_output=True, text=True, check=False)
    return "" if run.returncode == 0 else "sh -n: " + run.stderr.strip()


def check_doorcfg(body, work, tt_dos):
    path = os.path.join(work, "snippet.cfg")
    with open(path, "w", encoding="latin-1") as out:
        out.write(body.replace("\n", "\r\n"))
    env = {k: v for k, v in os.environ.items()
           if k not in ("BBS", "RA", "QUICK", "PCB", "BBSDEV_DRP", "TASK")}
    run = subprocess.run([tt_dos, "check", path], cwd=work, capture_output=True, text=True,
                         check=False, env=env)
    warned = [line for line in run.stdout.splitlines()
              if line.startswith(("WARN  snippet.cfg:", "FAIL  snippet.cfg:"))]
    if not any(line.startswith("OK    snippet.cfg:") for line in run.stdout.splitlines()):
        warned.append("no OK line for it:\n" + run.stdout)
    return "; ".join(warned)


def main():
    guide, data, tt_dos = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    with open(guide, encoding="utf-8") as source:
        found = blocks(source.read())
    with open(os.path.join(data, "install-xtrn.ini"), encoding="utf-8") as source:
        found.append(("ini", source.read(), "data/install-xtrn.ini"))
    with open(os.path.join(data, "door.cfg"), encoding="latin-1") as source:
        found.append(("doorcfg", source.read(), "data/door.cfg"))
    checks = {"hjson": check_hjson, "ini": check_ini, "sh": check_sh,
              "doorcfg": lambda body, work: check_doorcfg(body, work, tt_dos)}
    faults = []
    counts = {}
    for kind, body, where in found:
        if kind not in checks:
            continue
        counts[kind] = counts.get(kind, 0) + 1
        with tempfile.TemporaryDirectory() as work:
            problem = checks[kind](body, work)
        if problem:
            faults.append("%s (%s, line %s): %s" % (guide, kind, where, problem))
    for kind, fewest in FEWEST.items():
        if counts.get(kind, 0) < fewest:
            faults.append("only %d %s snippets found, %d expected" %
                          (counts.get(kind, 0), kind, fewest))
    for fault in faults:
        print(fault)
    print("%d passed, %d failed" % (sum(counts.values()) - len(faults), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
