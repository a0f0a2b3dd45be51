// Readings for generate.py, from pinyin-pro (which reads each character in
// the context of its words). Reads one JSON object on stdin:
//   {"texts": ["中国", ...], "chars": "啊阿..."}
// and writes one JSON object on stdout:
//   {"readings": [["zhong", "guo"], ...],   one list per text, toneless, ü as v
//    "syllables": ["a", "ai", ...],         every toneless reading of the chars
//    "version": "3.29.5"}
"use strict";

const { pinyin } = require("pinyin-pro");
const version = require("pinyin-pro/package.json").version;

let input = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
    const request = JSON.parse(input);
    const options = { toneType: "none", type: "array", v: true };
    const readings = request.texts.map((t) => pinyin(t, options));
    const syllables = new Set();
    for (const c of request.chars || "")
        for (const s of pinyin(c, { ...options, multiple: true })) syllables.add(s);
    process.stdout.write(
        JSON.stringify({ readings, syllables: [...syllables].sort(), version }),
    );
});
