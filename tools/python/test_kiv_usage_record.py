#!/usr/bin/env python3
"""Tests of kiv_usage_record. With KIVTOOL set to a kivtool program, records
the library built are decoded too and compared with kivtool's own reading."""
import base64
import json
import os
import subprocess
import sys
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
        ]
        for text, why in cases:
            with self.subTest(text=text[:40]):
                with self.assertRaises(kiv_usage_record.UsageRecordError) as raised:
                    kiv_usage_record.decode(text)
                self.assertIn(why, str(raised.exception))

    @unittest.skipUnless(os.environ.get("KIVTOOL"), "KIVTOOL names no kivtool program")
    def test_reads_what_the_library_builds_as_kivtool_does(self):
        tool = os.environ["KIVTOOL"]
        text = subprocess.run([tool, "usage", "build", "--hostid", 'pc "01"', "--clickcount_detail", "-3",
                               "--runtime_once", "95"], check=True, capture_output=True, text=True).stdout.strip()
        styled = subprocess.run([tool, "usage", "decode", text], check=True, capture_output=True).stdout
        self.assertEqual(kiv_usage_record.decode_text(text), styled)
        line = subprocess.run([tool, "usage", "decode", "--json", text], check=True, capture_output=True,
                              text=True).stdout
        self.assertEqual(kiv_usage_record.decode(text), json.loads(line))
        self.assertEqual(json.loads(line)["runtime_once"], 95)


if __name__ == "__main__":
    unittest.main()
