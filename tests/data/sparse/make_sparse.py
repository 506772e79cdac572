#!/usr/bin/python3
"""Tiny files that ask for huge, sparsely drawn pictures (make_sparse.py DIR):

  column-1x20000-on-20000.gif      a 1 x 20000 column on a 20000 x 20000 screen
  column-1x20000-on-20000-two.gif  the same, two columns side by side
  narrow-off-60000x5000.gif        a 2 x 5000 frame near the right edge of a
                                   60000 x 5000 screen, its data stopping at once
  narrow-off-60000x5000-clear.gif  a 3 x 5000 one with a transparent colour
  restore-256x1000x1000.gif        256 frames of 1000 x 1000 with disposal 3
                                   (restore previous), their data stopping at once
"""
import struct, sys, os
def lzw(indices, min_code=2):
    clear=1<<min_code; end=clear+1
    out=[]; bits=0; nbits=0
    def put(code,width):
        nonlocal bits,nbits
        bits|=code<<nbits; nbits+=width
        while nbits>=8:
            out.append(bits&255); bits>>=8; nbits-=8
    width=min_code+1; table={ (i,):i for i in range(clear)}; nxt=end+1
    put(clear,width)
    w=()
    for k in indices:
        wk=w+(k,)
        if wk in table: w=wk; continue
        put(table[w],width)
        if nxt<4096:
            table[wk]=nxt; nxt+=1
            if nxt>(1<<width) and width<12: width+=1
        else:
            put(clear,width); width=min_code+1; table={(i,):i for i in range(clear)}; nxt=end+1
        w=(k,)
    if w: put(table[w],width)
    put(end,width)
    if nbits: out.append(bits&255)
    data=bytes([min_code])
    for i in range(0,len(out),255):
        chunk=bytes(out[i:i+255]); data+=bytes([len(chunk)])+chunk
    return data+b'\0'
def gif(w,h,frames):
    b=b'GIF89a'+struct.pack('<HHBBB',w,h,0x80,0,0)+b'\0\0\0\xff\xff\xff'
    for f in frames:
        if f.get('gce'):
            disp,transp=f['gce']
            b+=b'\x21\xf9\x04'+bytes([(disp<<2)|(1 if transp is not None else 0)])+b'\x02\x00'+bytes([transp or 0])+b'\0'
        b+=b'\x2c'+struct.pack('<HHHHB',f['x'],f['y'],f['w'],f['h'],0)
        b+=f['data']
    return b+b';'
stop=bytes([2,1,0x04,0])  # a clear code, then the end code: no pixel
d=sys.argv[1]
col=lzw([1]*20000)
files={
 'column-1x20000-on-20000.gif': gif(20000,20000,[dict(x=10000,y=0,w=1,h=20000,data=col)]),
 'column-1x20000-on-20000-two.gif': gif(20000,20000,[dict(x=10000,y=0,w=1,h=20000,data=col,gce=(1,None)),dict(x=10001,y=0,w=1,h=20000,data=col,gce=(1,None))]),
 'narrow-off-60000x5000.gif': gif(60000,5000,[dict(x=59000,y=0,w=2,h=5000,data=stop)]),
 'narrow-off-60000x5000-clear.gif': gif(60000,5000,[dict(x=30000,y=0,w=3,h=5000,data=stop,gce=(2,1))]),
 'restore-256x1000x1000.gif': gif(1000,1000,[dict(x=0,y=0,w=1000,h=1000,data=stop,gce=(3,1)) for _ in range(256)]),
}
os.makedirs(d,exist_ok=True)
for n,b in files.items():
    open(os.path.join(d,n),'wb').write(b); print(n,len(b))
