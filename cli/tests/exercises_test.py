#!/usr/bin/env python3
"""talvoren-cli exercises: every answer of the key against a computation of
its own (plain integers and hashlib's SHA-256), the sheet the same for the
same learner and different for another, the JSON's names, and usage errors."""

import hashlib
import json
import subprocess
import sys

cli = sys.argv[1]
failures = 0


def fail(message):
    global failures
    failures += 1
    print("FAIL:", message, file=sys.stderr)


def run(*args):
    return subprocess.run([cli, "exercises", *args], capture_output=True, text=True)


def sheet(*args):
    done = run(*args, "--json")
    if done.returncode != 0:
        fail(f"{args}: status {done.returncode}: {done.stderr}")
        return []
    return json.loads(done.stdout)


M = 0xFFFFFFFF


def rotr(x, n):
    return ((x >> n) | (x << (32 - n))) & M


def big_sigma0(x):
    return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22)


def big_sigma1(x):
    return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25)


def small_sigma0(x):
    return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3)


def small_sigma1(x):
    return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10)


def ch(e, f, g):
    return (e & f) ^ (~e & M & g)


def maj(a, b, c):
    return (a & b) ^ (a & c) ^ (b & c)


def first_word(message, nonce):
    return int(hashlib.sha256((message + str(nonce)).encode()).hexdigest()[:8], 16)


def expected(topic, i):
    w = {k: int(v, 16) for k, v in i.items() if isinstance(v, str) and k != "message"}
    word = {
        "rotr": lambda: rotr(w["x"], i["n"]),
        "shr": lambda: w["x"] >> i["n"],
        "xor": lambda: w["x"] ^ w["y"],
        "and": lambda: w["x"] & w["y"],
        "add": lambda: (w["x"] + w["y"]) & M,
        "Sigma0": lambda: big_sigma0(w["a"]),
        "Sigma1": lambda: big_sigma1(w["e"]),
        "sigma0": lambda: small_sigma0(w["x"]),
        "sigma1": lambda: small_sigma1(w["x"]),
        "Ch": lambda: ch(w["e"], w["f"], w["g"]),
        "Maj": lambda: maj(w["a"], w["b"], w["c"]),
        "T1": lambda: (w["h"] + big_sigma1(w["e"]) + ch(w["e"], w["f"], w["g"]) + w["k"] + w["w"]) & M,
        "T2": lambda: (big_sigma0(w["a"]) + maj(w["a"], w["b"], w["c"])) & M,
        "schedule": lambda: (small_sigma1(w["w2"]) + w["w7"] + small_sigma0(w["w15"]) + w["w16"]) & M,
        "final_addition": lambda: (w["H"] + w["word"]) & M,
    }
    if topic in word:
        return "%08x" % word[topic]()
    if topic == "padding_blocks":
        return (i["bytes"] + 9 + 63) // 64
    if topic == "padding_length":
        return i["bytes"] * 8
    if topic == "expected_hashes":
        return round(2**32 / w["limit"])
    if topic == "find_nonce":
        nonce = 0
        while first_word(i["message"], nonce) >= w["limit"]:
            nonce += 1
        return nonce
    return None


topics = ["rotr", "shr", "xor", "and", "add", "Sigma0", "Sigma1", "sigma0", "sigma1", "Ch", "Maj", "T1", "T2",
          "schedule", "padding_blocks", "padding_length", "final_addition", "expected_hashes", "find_nonce"]

# The key equals the independent computation, for several learners and sets.
for student, set_number in [("Alice", "1"), ("Bob", "7"), ("", "0"), ("Zoë & \"friends\"", "123456789")]:
    exercises = sheet("--student", student, "--set", set_number, "--count", "38", "--answers")
    if [e["topic"] for e in exercises] != topics * 2:
        fail(f"{student}: topics {[e['topic'] for e in exercises]}")
    for e in exercises:
        want = expected(e["topic"], e["inputs"])
        if e["answer"] != want:
            fail(f"{student} set {set_number} #{e['number']} {e['topic']} {e['inputs']}: {e['answer']} != {want}")

# Same learner, same sheet; another learner or set, another one; no key without --answers.
alice = run("--student", "Alice", "--set", "2").stdout
if alice != run("--student", "Alice", "--set", "2").stdout:
    fail("the same learner got two different sheets")
for other in (["--student", "Alice", "--set", "3"], ["--student", "alice", "--set", "2"]):
    if run(*other).stdout == alice:
        fail(f"{other} got Alice's set 2")
if any("answer" in e for e in sheet("--student", "Alice")):
    fail("--json without --answers gives the answers away")
if "answer: ____" not in alice or not alice.startswith("Exercises for Alice, set 2\n"):
    fail(f"text sheet: {alice[:200]}")
keyed = run("--student", "Alice", "--set", "2", "--answers").stdout
if sheet("--student", "Alice", "--set", "2", "--answers")[0]["answer"] not in keyed:
    fail("the text key does not show the JSON's answer")

# Usage errors: status 2 and one line naming the option.
for args, option in [([], "--student"), (["--student", "a", "--set", "-1"], "--set"),
                     (["--student", "a", "--count", "0"], "--count"),
                     (["--student", "a", "--count", "1001"], "--count"),
                     (["--student", "x" * 257], "--student")]:
    done = run(*args)
    if done.returncode != 2 or option not in done.stderr:
        fail(f"{args}: status {done.returncode}, stderr {done.stderr!r}")

if failures == 0:
    print("exercises test: all checks passed")
sys.exit(1 if failures else 0)
