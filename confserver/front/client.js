// The client the front counts a connection or a request for, one rule for
// the gate (ofGate, findOwner) and the edge (ofEdge), so that every share
// keeps the same key.
//
// Clients on other machines are told apart by their address: an IPv4
// address as it is, an IPv6 address by its /64, since one host holds a
// whole /64. The users of this machine share its loopback addresses, and
// any of them may take any address of 127.0.0.0/8, so that an address
// would let one of them hold the share of every other: a loopback client is
// the local user who owns the connecting socket ("uid:1000"), as the kernel
// names it while the socket is open (owner.lua finds it by the socket's
// four values). A peer that has closed its socket already has no owner
// left: those are one client, "loopback".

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

// The key of the client at `address` by its address alone; null for a
// loopback address, whose client is the owner of its socket (findOwner).
function clientOf(address) {
    var v6 = ipv6Bytes(address);
    var v4 = ipv4Bytes(address) || (v6 && mappedIpv4(v6));
    if (!v4 && !v6) {
        return String(address);
    }
    if (v4) {
        return v4[0] == 127 ? null : v4.join('.');
    }
    if (v6.slice(0, 15).every(function (b) { return b == 0; }) && v6[15] == 1) {
        return null;
    }
    var groups = [];
    for (var i = 0; i < 8; i += 2) {
        groups.push(((v6[i] << 8) | v6[i + 1]).toString(16));
    }
    return groups.join(':') + '::/64';
}

// An address as the kernel is asked about it: an IPv4 one on an IPv6
// socket (mapped) by its IPv4 text.
function plainAddress(address) {
    var v6 = ipv6Bytes(address);
    var v4 = v6 && mappedIpv4(v6);
    return v4 ? v4.join('.') : String(address);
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
    var key = clientOf(address);
    return key === null ? 'loopback' : key;
}

// The gate, as it accepts a connection: the client by its address; a
// loopback client ("") is counted by the local gate once its owner is known.
function ofGate(s) {
    var key = clientOf(s.variables.remote_addr);
    return key === null ? '' : key;
}

// The gate, before it passes a loopback connection on: whose it is, asked of
// owner.lua at the socket $ownerSocket names, into $owner. Others pass at once.
function findOwner(s) {
    var v = s.variables;
    if (clientOf(v.remote_addr) !== null) {
        s.done();
        return;
    }
    var query = 'address=' + plainAddress(v.remote_addr) + '&port=' + v.remote_port +
                '&server=' + plainAddress(v.server_addr) + '&serverPort=' + v.server_port;
    ngx.fetch('http://unix:' + v.ownerSocket + ':/owner?' + query, {headers: {Host: 'front'}})
        .then(function (reply) {
            return reply.status == 200 ? reply.text() : 'loopback';
        })
        .then(function (key) {
            v.owner = /^(uid:[0-9]{1,10}|loopback)$/.test(key) ? key : 'loopback';
            s.done();
        })
        .catch(function () {
            v.owner = 'loopback';
            s.done();
        });
}

// The PROXY protocol's line of a connection from source:sourcePort to
// target:targetPort, sent before the client's first bytes.
function sendLine(s, source, target, sourcePort, targetPort) {
    var ipv6 = source.indexOf(':') >= 0 || target.indexOf(':') >= 0;
    if (ipv6 && target.indexOf(':') < 0) {
        target = '::ffff:' + target;
    }
    if (ipv6 && source.indexOf(':') < 0) {
        source = '::ffff:' + source;
    }
    var line = 'PROXY ' + (ipv6 ? 'TCP6 ' : 'TCP4 ') + source + ' ' + target + ' ' + sourcePort + ' ' + targetPort +
               '\r\n';
    s.on('upload', function (data, flags) {
        s.send(line + data, flags);
        // The rest goes as it comes.
        s.off('upload');
    });
}

// The gate's word to the edge (or to the local gate, for a loopback
// client): the client's address and port, a loopback client's address its
// naming (above), so that nobody need find the owner again.
function toEdge(s) {
    var v = s.variables;
    sendLine(s, addressNaming(v.owner) || v.remote_addr, v.server_addr, v.remote_port, v.server_port);
}

// The local gate's word to the edge: the gate's, as it came.
function passOn(s) {
    var v = s.variables;
    sendLine(s, v.proxy_protocol_addr, v.proxy_protocol_server_addr, v.proxy_protocol_port,
             v.proxy_protocol_server_port);
}

// The edge: the client the gate names.
function ofEdge(r) {
    return clientNamed(r.variables.remote_addr);
}

export default {clientOf, clientNamed, addressNaming, ofGate, findOwner, toEdge, passOn, ofEdge};
