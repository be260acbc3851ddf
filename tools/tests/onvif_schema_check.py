#!/usr/bin/env python3
"""Validates the gateway's SOAP answers against the ONVIF schemas.

    onvif_schema_check.py SCHEMA_DIR ANSWER.xml...

SCHEMA_DIR holds the ONVIF WSDL and XSD files under wsdl/ and stand-ins for
the W3C and OASIS schemas they import by URL under stubs/. The message
elements live inside the WSDL files: each xs:schema is taken out into a file
of its own in a temporary folder, with the namespace prefixes the WSDL
declares around it, and every schemaLocation is pointed at the local copies.
The envelope is checked by a schema of its own: a Body holds exactly one
element, which must be declared by those schemas (or be a SOAP 1.2 Fault)
and valid against them. The validator is python3-xmlschema (Debian): the
ONVIF schemas have content models that are not deterministic in the strict
sense, which libxml2 refuses to compile.
Exits 0 when every answer is valid, 1 when one is not, 2 when the schemas
cannot be read.
"""
import os
import re
import sys
import tempfile
import warnings

import xmlschema

SOAP_ENV = "http://www.w3.org/2003/05/soap-envelope"

# The WSDL files whose message schemas the answers use, by their namespace.
WSDLS = {
    "http://www.onvif.org/ver10/device/wsdl": "wsdl/ver10/device/wsdl/devicemgmt.wsdl",
    "http://www.onvif.org/ver10/media/wsdl": "wsdl/ver10/media/wsdl/media.wsdl",
    "http://www.onvif.org/ver20/ptz/wsdl": "wsdl/ver20/ptz/wsdl/ptz.wsdl",
}

# The URLs onvif.xsd imports, and the stand-in of each.
STUBS = {
    "https://www.w3.org/2005/05/xmlmime": "stubs/xmlmime.xsd",
    "http://docs.oasis-open.org/wsn/b-2.xsd": "stubs/wsn-b-2.xsd",
    "https://www.w3.org/2004/08/xop/include": "stubs/xop-include.xsd",
}

# The SOAP 1.2 envelope: the two open types onvif.xsd refers to (as the
# stand-in declares them), and the envelope itself with a strictly checked
# Body and the Fault's own structure.
ENVELOPE_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:s="{soap}"
    targetNamespace="{soap}" elementFormDefault="qualified">
{imports}
  <xs:complexType name="Envelope"><xs:sequence><xs:any processContents="lax" minOccurs="0"
    maxOccurs="unbounded"/></xs:sequence><xs:anyAttribute processContents="lax"/></xs:complexType>
  <xs:complexType name="Fault"><xs:sequence><xs:any processContents="lax" minOccurs="0"
    maxOccurs="unbounded"/></xs:sequence><xs:anyAttribute processContents="lax"/></xs:complexType>
  <xs:element name="Envelope"><xs:complexType><xs:sequence>
    <xs:element name="Header" minOccurs="0"><xs:complexType><xs:sequence><xs:any
      processContents="lax" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
      <xs:anyAttribute processContents="lax"/></xs:complexType></xs:element>
    <xs:element name="Body"><xs:complexType><xs:sequence><xs:any namespace="##any"
      processContents="strict"/></xs:sequence></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
  <xs:complexType name="subcode"><xs:sequence><xs:element name="Value" type="xs:QName"/>
    <xs:element name="Subcode" type="s:subcode" minOccurs="0"/></xs:sequence></xs:complexType>
  <xs:element name="Fault"><xs:complexType><xs:sequence>
    <xs:element name="Code"><xs:complexType><xs:sequence>
      <xs:element name="Value" type="xs:QName"/>
      <xs:element name="Subcode" type="s:subcode" minOccurs="0"/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="Reason"><xs:complexType><xs:sequence>
      <xs:element name="Text" maxOccurs="unbounded"><xs:complexType><xs:simpleContent>
        <xs:extension base="xs:string"><xs:anyAttribute namespace="##other"
          processContents="skip"/></xs:extension></xs:simpleContent></xs:complexType></xs:element>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="Detail" minOccurs="0"><xs:complexType><xs:sequence><xs:any
      processContents="lax" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
      </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
"""


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def message_schema(wsdl_text, onvif_xsd):
    """The xs:schema of a WSDL as a document of its own."""
    definitions = re.search(r"<wsdl:definitions\b[^>]*>", wsdl_text)
    schema = re.search(r"<xs:schema\b.*?</xs:schema>", wsdl_text, re.S)
    if definitions is None or schema is None:
        raise ValueError("no wsdl:definitions or no xs:schema")
    text = schema.group(0)
    start = re.match(r"<xs:schema\b[^>]*>", text).group(0)
    declared = set(re.findall(r'xmlns:(\w+)="', start))
    extra = "".join(
        f' xmlns:{prefix}="{uri}"'
        for prefix, uri in re.findall(r'xmlns:(\w+)="([^"]*)"', definitions.group(0))
        if prefix not in declared
    )
    text = start[:-1] + extra + ">" + text[len(start):]
    text = re.sub(r'schemaLocation="[^"]*onvif\.xsd"', f'schemaLocation="{onvif_xsd}"', text)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + text


def build(schema_dir, out):
    """Writes the schema set into `out`; returns the envelope schema's path."""
    onvif = read(os.path.join(schema_dir, "wsdl/ver10/schema/onvif.xsd"))
    envelope = os.path.join(out, "soap-envelope.xsd")
    for url, stub in STUBS.items():
        onvif = onvif.replace(f'schemaLocation="{url}"',
                              f'schemaLocation="{os.path.join(schema_dir, stub)}"')
    onvif = re.sub(r'schemaLocation="https?://www\.w3\.org/2003/05/soap-envelope"',
                   f'schemaLocation="{envelope}"', onvif)
    if re.search(r'schemaLocation="https?:', onvif):
        raise ValueError("onvif.xsd imports a URL that has no stand-in")
    onvif_xsd = os.path.join(out, "onvif.xsd")
    write(onvif_xsd, onvif)
    write(os.path.join(out, "common.xsd"),
          read(os.path.join(schema_dir, "wsdl/ver10/schema/common.xsd")))
    imports = [f'  <xs:import namespace="http://www.onvif.org/ver10/schema" '
               f'schemaLocation="{onvif_xsd}"/>']
    for namespace, wsdl in WSDLS.items():
        path = os.path.join(out, os.path.basename(wsdl) + ".xsd")
        write(path, message_schema(read(os.path.join(schema_dir, wsdl)), onvif_xsd))
        imports.append(f'  <xs:import namespace="{namespace}" schemaLocation="{path}"/>')
    write(envelope, ENVELOPE_XSD.format(soap=SOAP_ENV, imports="\n".join(imports)))
    return envelope


def main(argv):
    if len(argv) < 3:
        print("usage: onvif_schema_check.py SCHEMA_DIR ANSWER.xml...", file=sys.stderr)
        return 2
    schema_dir, answers = argv[1], argv[2:]
    # The schemas are read as XSD 1.1, where an element wins over a wildcard
    # beside it; the type-table hints that brings are no faults of an answer.
    warnings.simplefilter("ignore", xmlschema.validators.exceptions.XMLSchemaTypeTableWarning)
    with tempfile.TemporaryDirectory(prefix="onvif-schemas-") as out:
        try:
            schema = xmlschema.XMLSchema11(build(schema_dir, out))
        except (OSError, ValueError, xmlschema.XMLSchemaException) as e:
            print(f"cannot read the ONVIF schemas in {schema_dir}: {e}", file=sys.stderr)
            return 2
    invalid = 0
    for answer in answers:
        try:
            errors = list(schema.iter_errors(answer))
        except Exception as e:  # not even XML: the parser's own exception
            errors = [e]
        for error in errors[:3]:
            reason = getattr(error, "reason", None) or str(error).splitlines()[0]
            path = getattr(error, "path", None) or ""
            print(f"{answer}: {path}: {reason}", file=sys.stderr)
        invalid += bool(errors)
    if invalid:
        print(f"{len(answers)} answers checked: {invalid} not valid", file=sys.stderr)
        return 1
    print(f"{len(answers)} answers checked: all valid")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
