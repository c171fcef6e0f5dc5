#!/usr/bin/python3
"""A loopback FTP/FTPS server for the publishing tests and benches.

Prints "PORT <n>" once it listens. Serves --root for one user. Switches
change what the server offers so the client's fallbacks can be seen:
  --tls none|explicit|implicit   TLS on the control (and data) channel
  --cert FILE                    certificate and key in one PEM file
  --no-mlsd                      no machine listings (LIST only)
  --no-rename                    RNFR/RNTO refused
  --fallback-list                protected listings refused with "Fallback to [C]"
  --throttle N                   data channel limited to N bytes a second
  --cut-uploads N                an upload's data channel is closed after N
                                 bytes ("426"), the control connection lives
                                 on (plain FTP)
  --drop-unresumed N             the first N protected data channels cannot
                                 resume the client's TLS session and are
                                 closed after their handshake with "425",
                                 never the "522" that would say why

With --make-cert FILE it only writes a self-signed certificate and its key
to FILE, valid from --not-before to --not-after (YYYY-MM-DD), and ends:
for certificates whose dates lie in the past, which openssl's command
cannot make.
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def make_cert(path, not_before, not_after):
    import datetime

    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "corvane-test-server")])
    cert = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(datetime.datetime.fromisoformat(not_before))
        .not_valid_after(datetime.datetime.fromisoformat(not_after))
        .sign(key, hashes.SHA256())
    )
    with open(path, "wb") as f:
        f.write(
            key.private_bytes(
                serialization.Encoding.PEM,
                serialization.PrivateFormat.PKCS8,
                serialization.NoEncryption(),
            )
        )
        f.write(cert.public_bytes(serialization.Encoding.PEM))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--make-cert")
    p.add_argument("--not-before")
    p.add_argument("--not-after")
    if "--make-cert" in sys.argv:
        a = p.parse_args()
        make_cert(a.make_cert, a.not_before, a.not_after)
        return
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", required=True)
    p.add_argument("--user", default="tester")
    p.add_argument("--password", default="secret")
    p.add_argument("--tls", default="none", choices=["none", "explicit", "implicit"])
    p.add_argument("--cert")
    p.add_argument("--no-mlsd", action="store_true")
    p.add_argument("--no-rename", action="store_true")
    p.add_argument("--fallback-list", action="store_true")
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--cut-uploads", type=int, default=0)
    p.add_argument("--drop-unresumed", type=int, default=0)
    p.add_argument("--log", action="store_true")
    a = p.parse_args()

    logging.basicConfig(level=logging.INFO if a.log else logging.ERROR, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.root, perm="elradfmwMT")

    if a.tls == "none":
        base = FTPHandler
    else:
        from pyftpdlib.handlers import TLS_FTPHandler, TLS_DTPHandler

        base = TLS_FTPHandler

        class EagerTlsDtp(TLS_DTPHandler):
            # Clients that start the data channel's handshake before sending
            # the transfer command (libcurl does) would wait forever: the
            # handler only reads once a transfer runs. Read at once.
            def __init__(self, sock, cmd_channel):
                super().__init__(sock, cmd_channel)
                if self._ssl_accepting:
                    self._ssl_want_read = True
                    self.modify_ioloop_events(self._wanted_io_events | self.ioloop.READ)

    class Handler(base):
        proto_cmds = dict(base.proto_cmds)

        def handle(self):
            if a.tls == "implicit":
                # TLS from the first byte: the banner already goes out
                # encrypted and data channels are protected from the start.
                self.secure_connection(self.ssl_context)
                self._pbsz = True
                self._prot = True
            super().handle()

        def ftp_RNFR(self, path):
            if a.no_rename:
                self.respond("550 Renaming is not allowed here.")
                return
            return super().ftp_RNFR(path)

        def _refuse_protected(self):
            return a.fallback_list and getattr(self, "_prot", False)

        def ftp_LIST(self, path):
            if self._refuse_protected():
                self.respond("522 Fallback to [C] for listings.")
                return
            return super().ftp_LIST(path)

        def ftp_MLSD(self, path):
            if self._refuse_protected():
                self.respond("522 Fallback to [C] for listings.")
                return
            return super().ftp_MLSD(path)

    if a.no_mlsd:
        Handler.proto_cmds.pop("MLSD", None)
        Handler.proto_cmds.pop("MLST", None)

    if a.tls != "none":
        from OpenSSL import SSL

        Handler.dtp_handler = EagerTlsDtp

        ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
        ctx.use_certificate_chain_file(a.cert)
        ctx.use_privatekey_file(a.cert)
        ctx.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
        # Clients resume the control channel's session on each data
        # channel; OpenSSL refuses that unless the context has an id.
        ctx.set_session_id(b"corvane-tests")
        Handler.ssl_context = ctx
    if a.throttle:
        if a.tls == "none":
            class Throttled(ThrottledDTPHandler):
                pass
        else:
            class Throttled(ThrottledDTPHandler, EagerTlsDtp):
                pass

        Throttled.read_limit = a.throttle
        Throttled.write_limit = a.throttle
        Handler.dtp_handler = Throttled

    if a.cut_uploads:
        class CutUploads(Handler.dtp_handler):
            def handle_read(self):
                super().handle_read()
                if self.receive and self.tot_bytes_received > a.cut_uploads and not self._closed:
                    self._resp = ("426 Cut by the test server; transfer aborted.", logging.info)
                    self.close()

            if a.tls == "none":
                # The base class names its reader once more (TLS wraps it).
                handle_read_event = handle_read

        Handler.dtp_handler = CutUploads

    if a.drop_unresumed and a.tls != "none":
        from OpenSSL import SSL

        # A context of its own has its own ticket keys and session id: what
        # the client offers from the control channel cannot be resumed here.
        other = SSL.Context(SSL.TLS_SERVER_METHOD)
        other.use_certificate_chain_file(a.cert)
        other.use_privatekey_file(a.cert)
        other.set_session_id(b"corvane-tests-other")
        dropped = [0]

        class DropUnresumed(Handler.dtp_handler):
            def secure_connection(self, ssl_context):
                self._drop = dropped[0] < a.drop_unresumed
                if self._drop:
                    dropped[0] += 1
                    ssl_context = other
                super().secure_connection(ssl_context)

            def handle_ssl_established(self):
                if getattr(self, "_drop", False):
                    self._resp = ("425 Can't open data connection.", logging.info)
                    self.close()
                    return
                super().handle_ssl_established()

        Handler.dtp_handler = DropUnresumed

    if a.log:
        # Every command, keep-alives included, so tests can see them.
        Handler.log_cmds_list = sorted(Handler.proto_cmds)
    Handler.authorizer = authorizer
    Handler.banner = "corvane test server ready"
    Handler.passive_ports = None
    Handler.use_sendfile = False

    server = FTPServer(("127.0.0.1", a.port), Handler)
    server.max_cons = 64
    port = server.socket.getsockname()[1]
    print("PORT %d" % port, flush=True)
    # The loop waits for events at most this long: a data connection that
    # arrives between two waits is otherwise seen only a second later.
    server.serve_forever(timeout=0.005, handle_exit=True)


if __name__ == "__main__":
    main()
