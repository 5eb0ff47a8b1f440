"""A small FTP server for tests that misbehaves in one chosen way.

Usage: ftp_misbehaving.py MODE USER PASSWORD
Listens on 127.0.0.1 on a free port and prints "PORT <n>" once it listens.
One client at a time; the listing holds the folder 20250315 and the file
AVAIL001TXT; every file is FILE_SIZE bytes.

Modes:
  silent        accepts the connection and never says a word
  odd-greeting  greets with "200 this is not a greeting" instead of 220
  stall-reply   logs in (and answers PWD), then never answers another command
  stall-list    answers everything but LIST, which it never answers
  drop-data     RETR sends part of the file, closes the data connection and
                replies 426
  short-226     RETR announces the size, sends part of the file and replies 226
  stall-data    RETR sends part of the file and then nothing more
  drip          RETR sends two bytes every half second, without end
  no-226        RETR sends the whole file and never sends the final reply
  huge-size     SIZE and RETR announce a file of a terabyte, then send the
                usual bytes
"""

import socket
import sys
import time

FILE_SIZE = 200000
PART = 50000
LISTING = (
    b"drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 20250315\r\n"
    b"-rw-r--r--   1 owner    group          42 Mar 15 10:00 AVAIL001TXT\r\n"
)


def sleep_forever():
    # The tests that end a held operation wait for this line in the log.
    print("HOLDING", flush=True)
    while True:
        time.sleep(3600)


class Session:
    def __init__(self, conn, mode, user, password):
        self.conn = conn
        self.mode = mode
        self.user = user
        self.password = password
        self.given_user = None
        self.logged_in = False
        self.passive = None
        self.buffer = b""

    def reply(self, text):
        self.conn.sendall(text.encode() + b"\r\n")

    def read_command(self):
        while b"\n" not in self.buffer:
            chunk = self.conn.recv(4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("utf-8", "replace")

    def open_passive(self):
        if self.passive is not None:
            self.passive.close()
        self.passive = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        return self.passive.getsockname()[1]

    def data_connection(self):
        if self.passive is None:
            return None
        self.passive.settimeout(10)
        try:
            data, _ = self.passive.accept()
        except OSError:
            return None
        self.passive.close()
        self.passive = None
        return data

    def run(self):
        if self.mode == "silent":
            sleep_forever()
        if self.mode == "odd-greeting":
            self.reply("200 this is not a greeting")
        else:
            self.reply("220 test server ready")
        while True:
            line = self.read_command()
            if line is None:
                return
            verb, _, argument = line.partition(" ")
            verb = verb.upper()
            if self.logged_in and self.mode == "stall-reply" and verb != "PWD":
                sleep_forever()
            if self.logged_in and self.mode == "stall-list" and verb == "LIST":
                sleep_forever()
            if verb == "USER":
                self.given_user = argument
                self.reply("331 password please")
            elif verb == "PASS":
                if self.given_user == self.user and argument == self.password:
                    self.logged_in = True
                    self.reply("230 logged in")
                else:
                    self.reply("530 login incorrect")
            elif not self.logged_in:
                self.reply("530 log in first")
            elif verb == "PWD":
                self.reply('257 "/" is the current directory')
            elif verb in ("CWD", "TYPE", "NOOP"):
                self.reply("200 ok" if verb != "CWD" else "250 ok")
            elif verb == "EPSV":
                self.reply("229 Entering extended passive mode (|||%d|)" % self.open_passive())
            elif verb == "PASV":
                port = self.open_passive()
                self.reply("227 Entering passive mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            elif verb == "SIZE":
                self.reply("213 %d" % self.announced_size())
            elif verb == "LIST":
                data = self.data_connection()
                if data is None:
                    self.reply("425 no data connection")
                    continue
                self.reply("150 here comes the listing")
                data.sendall(LISTING)
                data.close()
                self.reply("226 done")
            elif verb == "RETR":
                self.retrieve()
            elif verb == "QUIT":
                self.reply("221 bye")
                return
            else:
                self.reply("502 not implemented")

    def announced_size(self):
        return 10**12 if self.mode == "huge-size" else FILE_SIZE

    def retrieve(self):
        data = self.data_connection()
        if data is None:
            self.reply("425 no data connection")
            return
        self.reply("150 Opening BINARY mode data connection (%d bytes)" % self.announced_size())
        if self.mode == "drip":
            while True:
                data.sendall(b"xx")
                time.sleep(0.5)
        if self.mode == "no-226":
            data.sendall(b"x" * FILE_SIZE)
            data.close()
            sleep_forever()
        data.sendall(b"x" * PART)
        if self.mode == "stall-data":
            sleep_forever()
        if self.mode == "drop-data":
            data.close()
            self.reply("426 Connection closed; transfer aborted")
            return
        data.close()
        self.reply("226 Transfer complete")


def main():
    mode, user, password = sys.argv[1:4]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print("PORT %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        try:
            Session(conn, mode, user, password).run()
        except OSError:
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
