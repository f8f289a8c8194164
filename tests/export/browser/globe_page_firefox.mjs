// The .html export in Debian's Firefox ESR, opened from file:// in kiosk mode on an X server of
// its own (500 x 500, the viewer's window): Firefox's --screenshot shoots before WebGL has drawn,
// so the screen itself is grabbed until the frame holds still. Its frame with the wire (D) is held
// against the viewer's first frame with the limits of the other browser tests; a page's GeoJSON
// lines land on the lines of its atlas's picture.
//
// What is counted as a request: the profile sends every http, https and WebSocket connection,
// localhost's too, and DNS through a proxy that the test runs; the proxy refuses and counts each
// one, whoever makes it. Firefox's own background services (remote settings, telemetry, push,
// captive portal detection, safe browsing, updates) are switched off in the profile, so that the
// count is the page's. The page itself forbids every load with its Content-Security-Policy.
// Usage: node globe_page_firefox.mjs BUILD_DIR SOURCE_DIR EXPORTER
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { bandLines, check, checkLinesOnBands, compare, discLimit, discOf, failed, findOnPath, fixed, inBoxes,
    meanLimit, run, runTest, viewerOverlay, writeBandPicture } from './browser_support.mjs';
import { ownScreen, profilePrefs, sleep, start } from './firefox_support.mjs';

const [build, source, exporter] = process.argv.slice(2);
const size = 500;
// The page's text and buttons besides the viewer's overlay: its six lines at the top left, its
// two hints at the bottom left and its column of buttons at the bottom right, with a margin.
const pageText = [[0, 0, 170, 86], [0, 462, 360, 500], [380, 380, 500, 500]];
const excluded = inBoxes([...viewerOverlay, ...pageText]);

// RGBA bytes of a picture file, or of the whole screen.
const rgbaOf = (args, env = {}) => spawnSync(args[0], [...args.slice(1), '-depth', '8', 'rgba:-'],
    { env: { ...process.env, ...env }, maxBuffer: 64 << 20 }).stdout;

async function main(work) {
    const firefox = findOnPath(['firefox-esr', 'firefox']);
    const mesh = ['--level', '8', '--smooth'];
    run(exporter, [...mesh, '--png', '-o', path.join(work, 'sphere_png.html')]);
    run(exporter, [...mesh, '-o', path.join(work, 'sphere.html')]);
    run(exporter, [...mesh, '--jpeg', '90', '-o', path.join(work, 'sphere.glb')]);
    // The JPEG inside the page, for the viewer to show the same atlas.
    const glb = fs.readFileSync(path.join(work, 'sphere.glb'));
    const json = JSON.parse(glb.subarray(20, 20 + glb.readUInt32LE(12)).toString('utf8'));
    const view = json.bufferViews[json.images[0].bufferView];
    const binStart = 20 + glb.readUInt32LE(12) + 8;
    fs.writeFileSync(path.join(work, 'atlas.jpg'), glb.subarray(binStart + view.byteOffset, binStart + view.byteOffset + view.byteLength));
    const screenshot = (name, args) => {
        run(path.join(source, 'tools', 'screenshot.sh'), [build, path.join(work, name), '--', ...args]);
        return rgbaOf(['convert', path.join(work, name)]);
    };

    writeBandPicture(path.join(work, 'bands.bmp'));
    fs.writeFileSync(path.join(work, 'lines.json'), JSON.stringify({ type: 'FeatureCollection', features: bandLines }));
    const bandPage = ['--level', '8', '--smooth', '--no-wire', '--png', '--from', path.join(work, 'bands.bmp')];
    run(exporter, [...bandPage, '-o', path.join(work, 'bands.html')]);
    run(exporter, [...bandPage, '--geojson', path.join(work, 'lines.json'), '-o', path.join(work, 'lines.html')]);

    // The viewer's frames first, before the test's own X server is up.
    const pages = [['sphere_png.html', mesh], ['sphere.html', [...mesh, '--atlas', path.join(work, 'atlas.jpg')]]]
        .map(([name, viewerArgs]) => ({ name, viewer: screenshot(`viewer_${name}.png`, viewerArgs) }));

    const { requests, port, display, log: logFile, stop: stopScreen } = await ownScreen(work, size, size);
    const log = fs.openSync(logFile, 'a');
    // The frame of a page once the globe is there and two grabs a second apart agree; with wire,
    // then D (a real key press on the X server) puts the viewer's wire on it and that frame is
    // taken; unlike, a frame the page's own must differ from (its layers drawn over it). Null when
    // it never comes.
    const firefoxFrame = async (name, wire, unlike = null) => {
        const profile = fs.mkdtempSync(path.join(work, 'profile-'));
        fs.writeFileSync(path.join(profile, 'user.js'), profilePrefs(port));
        const browser = start(firefox, ['--profile', profile, '--no-remote', '--kiosk', `file://${path.join(work, name)}`],
            { DISPLAY: display, HOME: work, MOZ_REMOTE_SETTINGS_DEVTOOLS: '1' }, log);
        let previous = null;
        const stillFrame = async (unlike) => {
            for (let i = 0; i < 90; ++i) {
                await sleep(1000);
                const grab = rgbaOf(['import', '-window', 'root'], { DISPLAY: display });
                const disc = grab.length === size * size * 4 ? discOf(grab, size, size, excluded) : { radius: 0 };
                const still = previous !== null && previous.equals(grab);
                previous = grab;
                if (disc.radius > 150 && still && (unlike === null || !unlike.equals(grab))) {
                    return grab;
                }
            }
            return null;
        };
        const clean = await stillFrame(unlike);
        if (clean !== null && wire) {
            spawnSync('xdotool', ['key', 'd'], { env: { ...process.env, DISPLAY: display } });
        }
        const frame = clean === null || !wire ? clean : await stillFrame(clean);
        // Late requests would come now.
        await sleep(2000);
        browser.kill('SIGTERM');
        await new Promise((resolve) => (browser.exitCode !== null ? resolve() : browser.on('exit', resolve)));
        if (!check(frame !== null, `Firefox: ${name} shows the globe`)) {
            fs.writeFileSync(path.join(work, `grab_${name}.rgba`), previous || Buffer.alloc(0));
        }
        return frame;
    };
    try {
        for (const { name, viewer } of pages) {
            const frame = await firefoxFrame(name, true);
            if (frame === null) {
                continue;
            }
            const viewerDisc = discOf(viewer, size, size, excluded);
            const disc = discOf(frame, size, size, excluded);
            const offset = Math.max(Math.abs(disc.x - viewerDisc.x), Math.abs(disc.y - viewerDisc.y),
                Math.abs(disc.radius - viewerDisc.radius));
            check(offset <= discLimit, `Firefox: ${name}: the disc (${disc.x.toFixed(2)}, ${disc.y.toFixed(2)}) radius ` +
                `${disc.radius.toFixed(2)} is the viewer's (${viewerDisc.x.toFixed(2)}, ${viewerDisc.y.toFixed(2)}) ` +
                `radius ${viewerDisc.radius.toFixed(2)} within ${discLimit} px`);
            const means = compare(viewer, frame, size, viewerDisc, excluded);
            check(means.every((mean) => mean <= meanLimit), `Firefox: ${name}'s first frame: mean absolute ` +
                `difference ${fixed(means)} of 255 per channel from the viewer's, at most ${meanLimit}`);
            if (failed()) {
                fs.writeFileSync(path.join(work, `frame_${name}.rgba`), frame);
            }
        }
        // The GeoJSON lines on the picture's lines, as in Chromium (globe_layers_test.mjs).
        const plain = await firefoxFrame('bands.html', false);
        const drawn = plain === null ? null : await firefoxFrame('lines.html', false, plain);
        if (drawn !== null) {
            checkLinesOnBands('Firefox', plain, drawn, size);
        }
        check(requests.length === 0, `Firefox: no request reached the proxy (${requests.length}) ${requests.slice(0, 3).join(', ')}`);
    } finally {
        stopScreen();
    }
}

runTest('Firefox globe page test', 'polyorb-firefox-', main);
