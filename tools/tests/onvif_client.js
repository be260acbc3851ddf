// Drives the ONVIF gateway with the npm "onvif" client, one operation a run:
//   node onvif_client.js PORT USER PASSWORD OPERATION [ARGUMENTS...]
// Prints one JSON line: {"ok": true, "result": ...} or {"ok": false, "error": "..."}.
'use strict';
const http = require('http');
const {Cam} = require('onvif');

const [port, username, password, operation, ...args] = process.argv.slice(2);
const cam = new Cam({hostname: '127.0.0.1', port: Number(port), username, password,
                     timeout: 15000, autoconnect: false});
cam.on('warning', () => {}); // a wrong password makes the media calls fail during connect

function done(error, result) {
    console.log(JSON.stringify(error ? {ok: false, error: String(error.message || error)}
                                     : {ok: true, result: result === undefined ? null : result}));
    process.exit(0);
}

function post(path, body, callback) {
    const request = http.request({host: '127.0.0.1', port: Number(port), path, method: 'POST',
                                  headers: {'Content-Type': 'application/soap+xml; charset=utf-8'}},
                                 response => {
        let text = '';
        response.on('data', chunk => { text += chunk; });
        response.on('end', () => callback(null, {status: response.statusCode, body: text}));
    });
    request.on('error', callback);
    request.end(body);
}

const operations = {
    connect: () => done(null, {profiles: (cam.profiles || []).map(p => p.$.token),
                               ptz: (cam.profiles || []).map(p => p.PTZConfiguration.$.token)}),
    move: ([token, x, y, zoom, timeout]) => cam.continuousMove(
        {profileToken: token, x: Number(x), y: Number(y), zoom: Number(zoom),
         timeout: timeout === undefined ? undefined : Number(timeout)}, error => done(error)),
    stop: ([token]) => cam.stop({profileToken: token}, error => done(error)),
    status: ([token]) => cam.getStatus({profileToken: token},
                                       (error, status) => done(error, status && status.moveStatus)),
    presets: ([token]) => cam.getPresets({profileToken: token},
                                         (error, presets) => done(error, presets && Object.values(presets))),
    goto: ([token, preset]) => cam.gotoPreset({profileToken: token, preset}, error => done(error)),
    set: ([token, name]) => cam.setPreset({profileToken: token, presetName: name},
                                          (error, data) => done(error, !error && data && data[0] &&
                                              data[0].setPresetResponse[0].presetToken[0])),
    absolute: ([token]) => cam.absoluteMove({profileToken: token, x: 0.5, y: 0.5, zoom: 0},
                                            error => done(error)),
    nodes: () => cam.getNodes((error, nodes) => done(error, nodes && Object.keys(nodes))),
    configurations: () => cam.getConfigurations(
        (error, configurations) => done(error, configurations &&
            Object.values(configurations).map(c => c.token))),
    options: ([token]) => cam.getConfigurationOptions(
        token, (error, options) => done(error, options && options.spaces.continuous)),
    // A move to the left, a stop, then the move's very request sent again.
    replay: ([token]) => {
        let captured;
        cam.on('rawRequest', body => { if (body.includes('ContinuousMove')) captured = body; });
        cam.continuousMove({profileToken: token, x: -1, y: 0, zoom: 0}, error => {
            if (error) return done(error);
            cam.stop({profileToken: token}, error => {
                if (error) return done(error);
                post(cam.uri.ptz.path, captured, (error, response) => done(error, {
                    status: response && response.status,
                    notAuthorized: !!response && response.body.includes('ter:NotAuthorized')}));
            });
        });
    },
};

cam.connect(error => {
    if (error) return done(error);
    const run = operations[operation];
    if (!run) return done(new Error('unknown operation ' + operation));
    run(args);
});
