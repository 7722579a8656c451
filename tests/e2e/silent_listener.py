"""Stands in for a session bus or a Wayland compositor that has hung: listens on the Unix socket
at PATH, takes every connection and never answers. Writes "listening" into LOG once it listens,
then "taken" for each connection it takes.
  silent_listener.py PATH LOG
"""
import socket
import sys

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen()
with open(sys.argv[2], "w", buffering=1) as log:
    log.write("listening\n")
    taken = []
    while True:
        connection, _ = server.accept()
        taken.append(connection)  # kept open, never read from or answered
        log.write("taken\n")
