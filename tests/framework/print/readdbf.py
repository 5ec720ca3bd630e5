# An independent dBASE reader for the export tests: prints the header and rows as JSON.
import json, struct, sys

data = open(sys.argv[1], 'rb').read()
count, header_len, record_len = struct.unpack('<IHH', data[4:12])
fields = []
pos = 32
while data[pos] != 0x0D:
    name = data[pos:pos + 11].split(b'\0')[0].decode('ascii')
    fields.append({'name': name, 'type': chr(data[pos + 11]), 'len': data[pos + 16], 'dec': data[pos + 17]})
    pos += 32
rows = []
for r in range(count):
    at = header_len + r * record_len
    rec = data[at:at + record_len]
    off = 1
    row = []
    for f in fields:
        raw = rec[off:off + f['len']]
        off += f['len']
        row.append(raw.decode('cp1250').strip())
    rows.append(row)
print(json.dumps({'version': data[0], 'ldid': data[29], 'fields': fields, 'rows': rows}, ensure_ascii=False))
