#!/usr/bin/env python3
"""Fills a running record server for the load benchmark and writes the request bodies wrk sends.

    seed.py BASE_URL CONSTANT PLAYERS OUT_DIR

Signs PLAYERS local identities in (Google stand-in, following the redirects as the game does),
uploads one recorded driver run of level 5-8 for each with its own time, and writes
OUT_DIR/friends.txt (a friends-list body per player) and OUT_DIR/update.txt (upload bodies of
random plausible times, several per player), one body per line, and OUT_DIR/names.txt.
"""
import base64
import hashlib
import http.client
import json
import os
import random
import string
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "..", "tests", "server", "fixtures", "driver_runs", "0_4_7.json")


def encode(value):
    return urllib.parse.quote(value, safe="")


def state(constant):
    random_part = "".join(random.choice(string.ascii_letters + string.digits) for _ in range(16))
    verify = hashlib.md5(random_part.encode() + constant.encode()).hexdigest()
    text = '{"user_id":"","state":"%s","verify":"%s"}' % (random_part, verify)
    return encode(base64.b64encode(text.encode()).decode())


def get(base, url):
    target = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(target.hostname, target.port)
    connection.request("GET", target.path + ("?" + target.query if target.query else ""))
    response = connection.getresponse()
    response.read()
    return response.status, response.getheader("Location")


def post(base, path, body):
    target = urllib.parse.urlsplit(base)
    connection = http.client.HTTPConnection(target.hostname, target.port)
    connection.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"})
    response = connection.getresponse()
    return response.status, response.read().decode()


def main():
    base, constant, players, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    random.seed(7)
    run = json.load(open(RUN))
    ghost = encode(run["ghost"])
    level = "world=%s&stage=%s&level=%s" % (run["world"], run["stage"], run["level"])
    tokens = []
    for i in range(players):
        url = ("%s/local/google/authorize?response_type=code&client_id=bench&redirect_uri=%s/google/login&state=%s"
               "&auto=player%d" % (base, base, state(constant), i))
        for _ in range(5):
            status, location = get(base, url)
            if status != 302:
                break
            url = location
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query))
        tokens.append(query["token"])
    token_part = lambda t: "&g_token=%s&fb_token=&tw_token=&tw_token_secret=" % t
    # Every time from the recorded one up to 28.2 s is a plausible finish of this run.
    times = lambda n: ["%.6f" % random.uniform(float(run["level_time"]), 28.19) for _ in range(n)]
    for i, token in enumerate(tokens):
        status, answer = post(base, "/record/update",
                              level + token_part(token) + "&level_time=" + times(1)[0] + "&ghost=" + ghost)
        if status != 200:
            raise SystemExit("upload refused: %d %s" % (status, answer))
    with open(os.path.join(out, "friends.txt"), "w") as f:
        for token in tokens:
            f.write(level + token_part(token) + "\n")
    with open(os.path.join(out, "update.txt"), "w") as f:
        for token in tokens:
            for time in times(4):
                f.write(level + token_part(token) + "&level_time=" + time + "&ghost=" + ghost + "\n")
    with open(os.path.join(out, "names.txt"), "w") as f:
        f.write("\n".join("player%d" % i for i in range(players)) + "\n")


if __name__ == "__main__":
    main()
