// Runs the Khronos glTF-Validator on one .glb or .gltf file and prints its report as JSON.
// Usage: node validate_gltf.js NODE_MODULES_FOLDER FILE
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, file] = process.argv.slice(2);
const validator = require(path.join(modules, 'gltf-validator'));
const folder = path.dirname(file);

validator
    .validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 0,
        // The .bin and the picture beside a .gltf are read from its folder.
        externalResourceFunction: (uri) =>
            fs.promises.readFile(path.join(folder, decodeURIComponent(uri))).then((data) => new Uint8Array(data)),
    })
    .then((report) => {
        process.stdout.write(JSON.stringify(report, null, 1) + '\n');
    })
    .catch((error) => {
        process.stderr.write(`validator failed: ${error}\n`);
        process.exit(1);
    });
