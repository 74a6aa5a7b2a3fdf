#!/usr/bin/env node
// Validates each glTF file named on the command line with the Khronos glTF
// validator, loading its buffers and images from beside it. Prints every
// issue; exits 1 when any file has an error or cannot be read, 2 on misuse.
'use strict';

const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

function loadResource(baseFolder) {
    return (uri) => fs.promises.readFile(path.resolve(baseFolder, decodeURIComponent(uri)))
        .then((data) => new Uint8Array(data));
}

async function validateFile(file) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        format: 'gltf',
        maxIssues: 0,
        writeTimestamp: false,
        externalResourceFunction: loadResource(path.dirname(file)),
    });
    const issues = report.issues;
    for (const message of issues.messages) {
        console.log(`${file}: severity ${message.severity} ${message.code} at ${message.pointer || '-'}: ${message.message}`);
    }
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos, ${issues.numHints} hints`);
    return issues.numErrors === 0;
}

async function main(files) {
    if (files.length === 0) {
        console.error('usage: validate.js FILE.gltf...');
        return 2;
    }
    let failed = false;
    for (const file of files) {
        try {
            if (!(await validateFile(file))) {
                failed = true;
            }
        } catch (error) {
            console.log(`${file}: cannot be validated: ${error}`);
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

main(process.argv.slice(2)).then((status) => { process.exitCode = status; });
