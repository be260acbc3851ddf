// Drives the ONVIF gateway with the npm "node-onvif" client, one operation a
// run, after the client's own connect flow (init: time, capabilities, device,
// profiles, stream addresses, snapshot addresses):
//   node onvif_node_onvif_client.js PORT USER PASSWORD OPERATION [ARGUMENTS...]
// Prints one JSON line: {"ok": true, "result": ...} or {"ok": false, "error": "..."}.
'use strict';
const onvif = require('node-onvif');

const [port, user, pass, operation, ...args] = process.argv.slice(2);
const device = new onvif.OnvifDevice({xaddr: `http://127.0.0.1:${port}/onvif/device_service`,
                                      user, pass});

function done(error, result) {
    console.log(JSON.stringify(error ? {ok: false, error: String(error.message || error)}
                                     : {ok: true, result: result === undefined ? null : result}));
    process.exit(0);
}

const ptz = () => device.services.ptz;
const token = () => device.getCurrentProfile().token;
// The body of an answer, as node-onvif reads it.
const data = (result, name) => result.data[name];

const operations = {
    connect: info => done(null, {
        model: info.Model,
        profiles: device.getProfileList().map(p => p.token),
        stream: device.getCurrentProfile().stream,
        ptz: !!ptz(),
    }),
    nodes: () => ptz().getNodes().then(r => done(null, data(r, 'GetNodesResponse'))),
    configurations: () => ptz().getConfigurations()
        .then(r => done(null, data(r, 'GetConfigurationsResponse'))),
    status: () => ptz().getStatus({ProfileToken: token()})
        .then(r => done(null, data(r, 'GetStatusResponse').PTZStatus.MoveStatus)),
    move: ([x, y, z, timeout]) => device.ptzMove({speed: {x: Number(x), y: Number(y), z: Number(z)},
                                                  timeout: Number(timeout)})
        .then(() => done(null)),
    stop: () => device.ptzStop().then(() => done(null)),
    home: () => ptz().gotoHomePosition({ProfileToken: token()}).then(() => done(null)),
};

device.init().then(info => {
    const run = operations[operation];
    if (!run) return done(new Error('unknown operation ' + operation));
    Promise.resolve(run(operation === 'connect' ? info : args)).catch(done);
}).catch(done);
