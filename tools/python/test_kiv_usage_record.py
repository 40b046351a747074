#!/usr/bin/env python3
"""Tests of kiv_usage_record. With KIVTOOL set to a kivtool program, records
the library built are decoded too and compared with kivtool's own reading.
KIVTOOL_RUNNER runs it (wine-run for kivtool.exe), and KIV_TEST_ANSI_CODE_PAGE
names the ANSI code page it runs with when that is not UTF-8."""
import base64
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kiv_usage_record  # noqa: E402

COUNTERS = {name: 0 for name in kiv_usage_record.COUNTERS}


def encode(json_bytes: bytes) -> str:
    """The record's query string for a JSON text, as the library encodes it."""
    nibbles = bytes(b for byte in json_bytes for b in ((byte >> 4) + 0x78, (byte & 0x0F) + 0x7A))
    return "KIVVER=1000&UIRECORDINFO=" + urllib.parse.quote(base64.b64encode(nibbles).decode(), safe="")


def record(**members) -> str:
    return encode(json.dumps({**COUNTERS, "hostid": "pc", **members}).encode())


def record_text(**raw) -> bytes:
    """A record's JSON text with members written as they are given."""
    members = {**{name: "0" for name in COUNTERS}, "hostid": '"pc"', **raw}
    return ("{" + ",".join(f'"{name}":{value}' for name, value in members.items()) + "}").encode()


def run_tool(*args) -> str:
    """kivtool's standard output, through a file: a program under Wine can
    hang writing into a pipe."""
    runner = os.environ.get("KIVTOOL_RUNNER")
    with tempfile.TemporaryFile() as out:
        subprocess.run(([runner] if runner else []) + [os.environ["KIVTOOL"], *args], check=True, stdout=out,
                       stdin=subprocess.DEVNULL)
        out.seek(0)
        return out.read().decode().replace("\r\n", "\n")


class DecodeTest(unittest.TestCase):
    def test_reads_records_from_the_query_string_or_the_value_alone(self):
        text = record(clickcount_detail=-3, hostid='pc "01" \u4e2d')
        for given in (text, text.split("UIRECORDINFO=")[1], "a=b&" + text):
            decoded = kiv_usage_record.decode(given)
            self.assertEqual(decoded["clickcount_detail"], -3)
            self.assertEqual(decoded["hostid"], 'pc "01" \u4e2d')

    def test_everything_else_raises_usage_record_error_saying_why(self):
        cases = [
            ("UIRECORDINFO=eA%3D%3D", "no KIVVER"),
            ("KIVVER=999&UIRECORDINFO=eA%3D%3D", "unknown KIVVER 999"),
            ("KIVVER=1000&UIRECORDINFO=", "no UIRECORDINFO"),
            ("KIVVER=1000&UIRECORDINFO=%zz", "not Base64"),
            ("KIVVER=1000&UIRECORDINFO=QUJD", "odd number"),
            ("KIVVER=1000&UIRECORDINFO=QUJDRA%3D%3D", "not the nibble text"),
            (encode(b"[1, 2]"), "does not decode to a JSON object"),
            (encode(b"{\"hostid\": "), "does not decode to a JSON object"),
            (encode(b"\xff\xfe"), "does not decode to a JSON object"),
            (record(hostid=7), "no hostid text"),
            (record(runtime_once=2**31), "runtime_once is not a 32-bit integer"),
            (record(runtime_once=1.5), "runtime_once is not a 32-bit integer"),
            (record(runtime_once=True), "runtime_once is not a 32-bit integer"),
            (record(extra=1), "unknown member extra"),
            (encode(json.dumps({"hostid": "pc"}).encode()), "no clickcount_choosechange"),
            # Beyond what the standard library's parser takes.
            (encode(b"[" * 100000), "does not decode to a JSON object"),
            (encode(record_text(runtime_once="[" * 100000)), "does not decode to a JSON object"),
            (encode(record_text(runtime_once="1" * 5000)), "runtime_once is not a 32-bit integer"),
            (encode(record_text(runtime_once="-" + "9" * 11)), "runtime_once is not a 32-bit integer"),
            ("KIVVER=1000&UIRECORDINFO=\u4e2d", "not Base64"),
        ]
        for text, why in cases:
            with self.subTest(text=text[:40]):
                with self.assertRaises(kiv_usage_record.UsageRecordError) as raised:
                    kiv_usage_record.decode(text)
                self.assertIn(why, str(raised.exception))

    def test_counters_of_32_bits_are_read(self):
        decoded = kiv_usage_record.decode(encode(record_text(runtime_once=str(-2**31), clickcount_detail="2147483647")))
        self.assertEqual((decoded["runtime_once"], decoded["clickcount_detail"]), (-2**31, 2**31 - 1))


class ProgramTest(unittest.TestCase):
    def test_a_bad_line_is_reported_and_the_stream_goes_on(self):
        good = record(clickcount_install=3)
        lines = [good, encode(b"[" * 100000), encode(record_text(runtime_once="1" * 5000)), "", good,
                 "KIVVER=1000&UIRECORDINFO=\udcff"]
        stdin = ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")  # the last line is not UTF-8
        program = subprocess.run([sys.executable, kiv_usage_record.__file__], input=stdin, capture_output=True)
        self.assertEqual(program.returncode, 1)
        printed = [json.loads(line) for line in program.stdout.decode().splitlines()]
        self.assertEqual([member["clickcount_install"] for member in printed], [3, 3])
        errors = program.stderr.decode()
        self.assertNotIn("Traceback", errors)
        self.assertIn("kiv_usage_record: line 2: UIRECORDINFO does not decode to a JSON object", errors)
        self.assertIn("kiv_usage_record: line 3: the record's runtime_once is not a 32-bit integer", errors)
        self.assertIn("kiv_usage_record: line 6: UIRECORDINFO is not Base64", errors)
        self.assertIn("kiv_usage_record: 3 lines skipped", errors)

    @unittest.skipUnless(os.environ.get("KIVTOOL"), "KIVTOOL names no kivtool program")
    def test_reads_what_the_library_builds_as_kivtool_does(self):
        text = run_tool("usage", "build", "--hostid", 'pc "01"', "--clickcount_detail", "-3", "--runtime_once",
                        "95").strip()
        styled = run_tool("usage", "decode", text)
        self.assertEqual(kiv_usage_record.decode_text(text).decode(), styled)
        line = run_tool("usage", "decode", "--json", text)
        self.assertEqual(kiv_usage_record.decode(text), json.loads(line))
        self.assertEqual(json.loads(line)["runtime_once"], 95)

    @unittest.skipUnless(os.environ.get("KIVTOOL"), "KIVTOOL names no kivtool program")
    def test_identifiers_beyond_ascii_come_back_as_the_host_wrote_them(self):
        # The last two were one identifier once: their bytes in code page 936,
        # D6D0 CEC4 and D690 CE84, read as UTF-8.
        for hostid in ("\u4e2d\u6587-01", "\u4e2d\u6587", "\u8b35\u877f"):
            text = run_tool("usage", "build", "--hostid", hostid).strip()
            self.assertEqual(kiv_usage_record.decode(text)["hostid"], hostid)
        # Cut where the ANSI form reaches 32 bytes: 10 characters of three
        # bytes in UTF-8, 16 of two in code page 936, 17 of the one byte of
        # '?' in code page 1252.
        kept = {"936": 16, "1252": 17}.get(os.environ.get("KIV_TEST_ANSI_CODE_PAGE"), 10)
        text = run_tool("usage", "build", "--hostid", "\u4e2d" * 17).strip()
        self.assertEqual(kiv_usage_record.decode(text)["hostid"], "\u4e2d" * kept)


if __name__ == "__main__":
    unittest.main()
