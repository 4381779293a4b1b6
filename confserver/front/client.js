// The client the front counts a connection or a request for, one rule for
// the gate (ofGate) and the edge (ofEdge), so that every share keeps the
// same key.
//
// Clients on other machines are told apart by their address: an IPv4
// address as it is, an IPv6 address by its /64, since one host holds a
// whole /64. The users of this machine share its loopback addresses, and
// any of them may take any address of 127.0.0.0/8, so that an address
// would let one of them hold the share of every other: a loopback client is
// the local user who owns the connecting socket ("uid:1000"), as the
// kernel's table of TCP sockets names it while the socket is open. A peer
// that has closed its socket already has no owner left: those are one
// client, "loopback".
var fs = require('fs');

// Bytes of an IPv4 address's text; null for another text.
function ipv4Bytes(text) {
    var parts = String(text).split('.');
    if (parts.length != 4) {
        return null;
    }
    var bytes = [];
    for (var i = 0; i < 4; i++) {
        if (!/^[0-9]{1,3}$/.test(parts[i]) || +parts[i] > 255) {
            return null;
        }
        bytes.push(+parts[i]);
    }
    return bytes;
}

// Bytes of an IPv6 address's text (groups around at most one "::", the
// last two perhaps an IPv4 address); null for another text.
function ipv6Bytes(text) {
    var halves = String(text).split('::');
    if (halves.length > 2) {
        return null;
    }
    var sides = [];
    for (var h = 0; h < halves.length; h++) {
        var groups = halves[h] === '' ? [] : halves[h].split(':');
        var bytes = [];
        for (var g = 0; g < groups.length; g++) {
            var v4 = g == groups.length - 1 && h == halves.length - 1 ? ipv4Bytes(groups[g]) : null;
            if (v4) {
                bytes = bytes.concat(v4);
            } else if (/^[0-9A-Fa-f]{1,4}$/.test(groups[g])) {
                var value = parseInt(groups[g], 16);
                bytes.push(value >> 8, value & 255);
            } else {
                return null;
            }
        }
        sides.push(bytes);
    }
    var known = sides.length == 2 ? sides[0].length + sides[1].length : sides[0].length;
    if (sides.length == 1 ? known != 16 : known > 14) {
        return null;
    }
    var all = sides[0];
    if (sides.length == 2) {
        for (var z = known; z < 16; z++) {
            all.push(0);
        }
        all = all.concat(sides[1]);
    }
    return all;
}

// The IPv4 address inside an IPv6 one's bytes (::ffff:a.b.c.d), else null.
function mappedIpv4(bytes) {
    for (var i = 0; i < 10; i++) {
        if (bytes[i] != 0) {
            return null;
        }
    }
    return bytes[10] == 255 && bytes[11] == 255 ? bytes.slice(12) : null;
}

function hex(value, digits) {
    var text = value.toString(16).toUpperCase();
    while (text.length < digits) {
        text = '0' + text;
    }
    return text;
}

// An address and port as the kernel's table writes them: each 32-bit word
// of the address as a number of this machine's order (little-endian, as on
// every machine Debian's nginx runs the front on here), the port in hex.
function tableAddress(bytes, port) {
    var text = '';
    for (var word = 0; word < bytes.length; word += 4) {
        for (var i = 3; i >= 0; i--) {
            text += hex(bytes[word + i], 2);
        }
    }
    return text + ':' + hex(+port, 4);
}

// How long an owner found for a connection that waited in the gate's queue
// is good for: the gate takes it from there within moments.
var kWaitingMs = 2000;
// The notes kept at most: one reading may find a connection waiting that
// the other worker has taken already, and its note stays. A note forgotten
// only costs a reading.
var kNotesKept = 4096;

// The first ten fields of the table's line around position `at`: sl local
// remote st queues timer retransmits uid timeout inode. By hand: njs's
// split by a pattern takes milliseconds a line, and its search backwards
// starts at the text's end, however long.
function fieldsAt(text, at) {
    var from = Math.max(0, at - 80);
    var position = from + text.substring(from, at).lastIndexOf('\n') + 1;
    var end = text.indexOf('\n', at);
    if (end < 0) {
        end = text.length;
    }
    var fields = [];
    while (fields.length < 10 && position < end) {
        while (position < end && text.charCodeAt(position) == 32) {
            position++;
        }
        var next = text.indexOf(' ', position);
        if (next < 0 || next > end) {
            next = end;
        }
        if (next > position) {
            fields.push(text.substring(position, next));
        }
        position = next;
    }
    return fields;
}

// How many connections wait in the queue of the socket that listens at
// `server` (or at every address, on its port); 0 when none is found.
function queueOf(text, server) {
    var zeros = server.length > 13 ? '00000000000000000000000000000000' : '00000000';
    var listening = [server, zeros + server.substring(server.indexOf(':'))];
    for (var i = 0; i < 2; i++) {
        var at = text.indexOf(': ' + listening[i] + ' ' + zeros + ':0000 0A ');
        if (at >= 0) {
            var queues = fieldsAt(text, at)[4] || '';
            return parseInt(queues.substring(queues.indexOf(':') + 1), 16) || 0;
        }
    }
    return 0;
}

// Notes in the folder `waiting` the owners of the open client sockets whose
// connections to `server` wait in its queue (the server's side has no file
// yet: its line names no inode), one file each, for the gate to take as it
// accepts them.
function noteWaiting(text, server, waiting) {
    var owners = {};
    var queued = [];
    var needle = ' ' + server + ' ';
    for (var at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        var fields = fieldsAt(text, at);
        if (fields.length < 10) {
            continue;
        }
        if (fields[2] === server && fields[9] !== '0' && /^[0-9]+$/.test(fields[7])) {
            owners[fields[1]] = fields[7];
        } else if (fields[1] === server && fields[9] === '0' && fields[3] === '01') {
            queued.push(fields[2]);
        }
    }
    try {
        var notes = fs.readdirSync(waiting);
        if (notes.length > kNotesKept) {
            notes.forEach(function (note) {
                fs.unlinkSync(waiting + '/' + note);
            });
        }
    } catch (e) {
    }
    var now = String(Date.now());
    queued.forEach(function (client) {
        if (owners[client] !== undefined) {
            try {
                fs.writeFileSync(waiting + '/' + client + '-' + server, owners[client] + ' ' + now);
            } catch (e) {
            }
        }
    });
}

// The owner of the client socket `client` (local address) connected to
// `server` (remote address): its line in the table names it while the
// socket is open (a closed one has no file left: its line names no inode).
// The table lists every TCP socket of the machine: while connections wait
// in the server's queue, the one reading serves them too (noteWaiting), so
// that a burst of connections costs one reading, not one each.
function ownerIn(table, client, server, waiting) {
    var text;
    try {
        text = fs.readFileSync(table, 'utf8');
    } catch (e) {
        return null;
    }
    if (waiting && queueOf(text, server) > 0) {
        noteWaiting(text, server, waiting);
    }
    var needle = ' ' + client + ' ' + server + ' ';
    for (var at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        var fields = fieldsAt(text, at);
        if (fields.length >= 10 && fields[9] !== '0' && /^[0-9]+$/.test(fields[7])) {
            return fields[7];
        }
    }
    return null;
}

// The owner an earlier reading found for the connection while it waited,
// taken once; null when there is none or it is too old.
function ownerFound(waiting, client, server) {
    if (!waiting) {
        return null;
    }
    var file = waiting + '/' + client + '-' + server;
    var found;
    try {
        found = fs.readFileSync(file, 'utf8').split(' ');
        fs.unlinkSync(file);
    } catch (e) {
        return null;
    }
    var age = Date.now() - Number(found[1]);
    return /^[0-9]+$/.test(found[0]) && age >= 0 && age < kWaitingMs ? found[0] : null;
}

// The key of the client at address:port connected to the front at
// serverAddress:serverPort; `waiting` is the folder of the owners found for
// connections in the gate's queue (none: no such folder).
function clientOf(address, port, serverAddress, serverPort, waiting) {
    var v6 = ipv6Bytes(address);
    var v4 = ipv4Bytes(address) || (v6 && mappedIpv4(v6));
    if (!v4 && !v6) {
        return String(address);
    }
    if (v4 && v4[0] != 127) {
        return v4.join('.');
    }
    if (!v4) {
        var loopback = v6.slice(0, 15).every(function (b) { return b == 0; }) && v6[15] == 1;
        if (!loopback) {
            var groups = [];
            for (var i = 0; i < 8; i += 2) {
                groups.push(((v6[i] << 8) | v6[i + 1]).toString(16));
            }
            return groups.join(':') + '::/64';
        }
    }
    var serverV6 = ipv6Bytes(serverAddress);
    var serverV4 = ipv4Bytes(serverAddress) || (serverV6 && mappedIpv4(serverV6));
    var owner = null;
    if (v4 && serverV4) {
        var client = tableAddress(v4, port);
        var server = tableAddress(serverV4, serverPort);
        // The client's socket is an IPv4 one, or an IPv6 one that reaches
        // IPv4 addresses as mapped ones.
        var prefix = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255];
        owner = ownerFound(waiting, client, server) || ownerIn('/proc/net/tcp', client, server, waiting) ||
                ownerIn('/proc/net/tcp6', tableAddress(prefix.concat(v4), port),
                        tableAddress(prefix.concat(serverV4), serverPort));
    } else if (v6 && serverV6) {
        var client6 = tableAddress(v6, port);
        var server6 = tableAddress(serverV6, serverPort);
        owner = ownerFound(waiting, client6, server6) || ownerIn('/proc/net/tcp6', client6, server6, waiting);
    }
    return owner === null ? 'loopback' : 'uid:' + owner;
}

// How the gate names a loopback client to the edge, which trusts its word:
// an address of 100::/64, which no client has (a prefix for discarding
// traffic), that holds the key: "uid:1000" is 100::1:0:3e8, "loopback"
// 100::2:0:0.
function addressNaming(key) {
    var uid = /^uid:([0-9]+)$/.exec(key);
    if (uid) {
        var value = Number(uid[1]);
        return '100::1:' + Math.floor(value / 65536).toString(16) + ':' + (value % 65536).toString(16);
    }
    return key === 'loopback' ? '100::2:0:0' : null;
}

// The key of the client the gate named by its address: a loopback client's
// from its naming, another's from its address.
function clientNamed(address) {
    var bytes = ipv6Bytes(address);
    var named = bytes && bytes.slice(0, 11).every(function (b, i) { return b == (i == 0 ? 1 : 0); });
    if (named && bytes[11] == 1) {
        return 'uid:' + (((bytes[12] << 24) >>> 0) + (bytes[13] << 16) + (bytes[14] << 8) + bytes[15]);
    }
    if (named && bytes[11] == 2) {
        return 'loopback';
    }
    return clientOf(address);
}

// The gate: the connection's peer.
function ofGate(s) {
    var v = s.variables;
    return clientOf(v.remote_addr, v.remote_port, v.server_addr, v.server_port, v.ownersWaiting);
}

// The gate's word to the edge, before the client's first bytes: the PROXY
// protocol's line of the client's address and port, a loopback client's
// address its naming (above), so that the edge need not find the owner again.
function toEdge(s) {
    var v = s.variables;
    var source = addressNaming(v.client) || v.remote_addr;
    var target = v.server_addr;
    var ipv6 = source.indexOf(':') >= 0 || target.indexOf(':') >= 0;
    if (ipv6 && target.indexOf(':') < 0) {
        target = '::ffff:' + target;
    }
    if (ipv6 && source.indexOf(':') < 0) {
        source = '::ffff:' + source;
    }
    var line = 'PROXY ' + (ipv6 ? 'TCP6 ' : 'TCP4 ') + source + ' ' + target + ' ' + v.remote_port + ' ' +
               v.server_port + '\r\n';
    s.on('upload', function (data, flags) {
        s.send(line + data, flags);
        // The rest goes as it comes.
        s.off('upload');
    });
}

// The edge: the client the gate names.
function ofEdge(r) {
    return clientNamed(r.variables.remote_addr);
}

export default {clientOf, clientNamed, addressNaming, ofGate, toEdge, ofEdge};
