"""pyftpdlib on a chosen address, plain or with explicit TLS, for tests.

Usage: ftp_serve.py HOST ROOT USER PASSWORD [plain|tls|writable|writable-slow] [CERTDIR]
Listens on HOST (127.0.0.1 or ::1) on a free port and prints "PORT <n>".
plain and tls serve ROOT read-only; writable lets the user write (upload,
make folders, rename, delete), and writable-slow takes uploads at no more
than 128 KiB a second.
With tls, it makes a self-signed certificate in CERTDIR, prints
"FINGERPRINT <sha256 of the certificate, hex>", and requires TLS on the
control and the data connection (a plain login is refused).
"""

import hashlib
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "kalkulo-test"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    cert_file = os.path.join(folder, "cert.pem")
    key_file = os.path.join(folder, "key.pem")
    with open(cert_file, "wb") as out:
        out.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(key_file, "wb") as out:
        out.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    der = crypto.dump_certificate(crypto.FILETYPE_ASN1, cert)
    return cert_file, key_file, hashlib.sha256(der).hexdigest()


def main():
    host, root, user, password = sys.argv[1:5]
    mode = sys.argv[5] if len(sys.argv) > 5 else "plain"
    authorizer = DummyAuthorizer()
    writable = mode.startswith("writable")
    authorizer.add_user(user, password, root, perm="elradfmw" if writable else "elr")
    handler = FTPHandler
    if mode == "writable-slow":
        from pyftpdlib.handlers import ThrottledDTPHandler

        class SlowDataHandler(ThrottledDTPHandler):
            read_limit = 128 * 1024

        handler.dtp_handler = SlowDataHandler
    if mode == "tls":
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # libcurl begins the handshake of a data connection as soon as it
            # is up, before the transfer command; pyftpdlib (1.5.7) would
            # take that early data for a closed connection.
            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        cert_file, key_file, fingerprint = make_certificate(sys.argv[6])
        handler = TLS_FTPHandler
        handler.dtp_handler = DataHandler
        handler.certfile = cert_file
        handler.keyfile = key_file
        handler.tls_control_required = True
        handler.tls_data_required = True
        print("FINGERPRINT %s" % fingerprint, flush=True)
    handler.authorizer = authorizer
    server = FTPServer((host, 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
