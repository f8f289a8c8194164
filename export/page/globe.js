// The globe page's viewer. polyorb-export puts this file as it is into every .html it writes,
// beside the .glb export of the same sphere (base64) and a few facts about it. It draws what the
// polyorb viewer draws: the same first frame, light 0, material, texture filtering and render
// modes. Its camera is a globe's: it orbits with north up, zooms between the whole globe and a
// small altitude, and keeps its view in the address's fragment so that a link opens the same view.
'use strict';

(function () {
    const facts = JSON.parse(document.getElementById('globe-facts').textContent);
    const canvas = document.getElementById('globe');

    // One line in the page instead of a blank one, with the browser's own words, if any; the whole
    // line on hover where the window cuts it.
    function fail(text, detail) {
        const line = document.createElement('p');
        line.id = 'failure';
        line.className = 'text';
        const words = (detail || '').replace(/\s+/g, ' ').trim();
        line.textContent = words ? `${text} (${words})` : text;
        line.title = line.textContent;
        document.getElementById('facts').textContent = '';
        document.body.appendChild(line);
        canvas.style.display = 'none';
    }

    // The .glb: a 12-byte header, the JSON chunk, the binary chunk (4-byte aligned).
    function readGlb(bytes) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        const jsonLength = view.getUint32(12, true);
        const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + jsonLength)));
        const binStart = 20 + jsonLength + 8;
        const binary = bytes.subarray(binStart, binStart + view.getUint32(20 + jsonLength, true));
        const viewBytes = (index) => {
            const bufferView = json.bufferViews[index];
            return binary.subarray(bufferView.byteOffset, bufferView.byteOffset + bufferView.byteLength);
        };
        const accessor = (index, Type) => {
            const bytesOf = viewBytes(json.accessors[index].bufferView);
            return new Type(bytesOf.slice().buffer);  // a copy, aligned for the typed array
        };
        const primitives = json.meshes[0].primitives;
        const surface = primitives.find((p) => p.mode === 4);
        const wire = primitives.find((p) => p.mode === 1);
        const image = json.images[0];
        return {
            positions: accessor(surface.attributes.POSITION, Float32Array),
            normals: accessor(surface.attributes.NORMAL, Float32Array),
            texCoords: accessor(surface.attributes.TEXCOORD_0, Float32Array),
            triangles: accessor(surface.indices, Uint32Array),
            wire: wire ? accessor(wire.indices, Uint32Array) : new Uint32Array(0),
            picture: new Blob([viewBytes(image.bufferView)], { type: image.mimeType }),
        };
    }

    function base64Bytes(text) {
        if (Uint8Array.fromBase64) {
            return Uint8Array.fromBase64(text.trim());
        }
        const binary = atob(text.trim());
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) {
            bytes[i] = binary.charCodeAt(i);
        }
        return bytes;
    }

    // Column-major 4 x 4 matrices, as WebGL takes them.
    function multiply(a, b) {
        const out = new Float32Array(16);
        for (let column = 0; column < 4; ++column) {
            for (let row = 0; row < 4; ++row) {
                let sum = 0;
                for (let k = 0; k < 4; ++k) {
                    sum += a[k * 4 + row] * b[column * 4 + k];
                }
                out[column * 4 + row] = sum;
            }
        }
        return out;
    }

    function rotation(degrees, axis) {
        const radians = (degrees * Math.PI) / 180;
        const c = Math.cos(radians);
        const s = Math.sin(radians);
        const m = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
        const [i, j] = axis === 'x' ? [1, 2] : [2, 0];
        m[i * 4 + i] = c;
        m[i * 4 + j] = s;
        m[j * 4 + i] = -s;
        m[j * 4 + j] = c;
        return m;
    }

    // gluPerspective.
    function perspective(fovyDegrees, aspect, near, far) {
        const f = 1 / Math.tan((fovyDegrees * Math.PI) / 360);
        const m = new Float32Array(16);
        m[0] = f / aspect;
        m[5] = f;
        m[10] = (far + near) / (near - far);
        m[11] = -1;
        m[14] = (2 * far * near) / (near - far);
        return m;
    }

    // The camera looks at the centre from an altitude above the point at its latitude and
    // longitude, north up. Distances count in radii, so a sphere of any radius is framed as the
    // viewer frames its unit sphere; the facts and the fragment give altitudes in the radius's
    // units. The first view, (0, -90) from 2 radii, is the viewer's first frame.
    const minAltitude = 0.01;
    const maxAltitude = 99;
    const far = 1000;
    const fieldOfView = 45;  // across the shorter side, so that the globe fits a phone's width
    const turnDegreesPerSecond = 10;
    const wheelFactor = 1.15;  // a notch away multiplies the altitude by this, towards divides
    const keyFactor = 1.25;
    const keyPixels = 10;  // an arrow key orbits as a drag of this many pixels
    const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
    const wrapped = (degrees) => degrees - 360 * Math.floor((degrees + 180) / 360);

    function viewFrom(latitude, longitude, altitude) {
        const values = [latitude, longitude, altitude / facts.radius];
        if (!values.every(Number.isFinite) || Math.abs(latitude) > 90 || Math.abs(longitude) > 180) {
            return null;
        }
        return { latitude, longitude, altitude: clamp(values[2], minAltitude, maxAltitude) };
    }
    // "#view=LAT,LON,ALTITUDE", the numbers of --view.
    function viewOfFragment(fragment) {
        const match = /^#view=([-+.\deE]+),([-+.\deE]+),([-+.\deE]+)$/.exec(fragment);
        return match && viewFrom(Number(match[1]), Number(match[2]), Number(match[3]));
    }
    const fragmentOf = (shown) => `#view=${shown.latitude.toFixed(5)},${shown.longitude.toFixed(5)},` +
        `${Number((shown.altitude * facts.radius).toPrecision(6))}`;

    const startView = viewFrom(...facts.view) || viewFrom(0, -90, 2 * facts.radius);
    const firstView = viewOfFragment(location.hash) || startView;
    const view = { ...firstView, mode: 0, turning: facts.turn };

    // Rx(latitude) Ry(-90 - longitude) Rx(-90): the pole (+Z) up, the point at the view's latitude
    // and longitude facing the camera.
    function orbitRotation() {
        return multiply(multiply(rotation(view.latitude, 'x'), rotation(-90 - view.longitude, 'y')),
            rotation(-90, 'x'));
    }

    // The tangents of half the field of view across and up.
    function halfTangents(aspect) {
        const shorter = Math.tan((fieldOfView * Math.PI) / 360);
        return aspect >= 1 ? [shorter * aspect, shorter] : [shorter, shorter / aspect];
    }

    // What the frame is drawn with, also for scripts that draw over the globe (drawHooks):
    // projection and model-view matrices, the turn alone for normals, in radii.
    function matrices() {
        const aspect = canvas.width / canvas.height;
        const [across, up] = halfTangents(aspect);
        // The near plane follows the altitude: its corners stay outside the sphere. At the first
        // view it is the viewer's, 1.
        const near = view.altitude / Math.max(2, 1.05 * Math.hypot(1, across, up));
        const turn = orbitRotation();
        const modelView = turn.slice();
        for (let i = 0; i < 12; ++i) {
            modelView[i] /= facts.radius;
        }
        modelView[14] = -(1 + view.altitude);
        return { projection: perspective((Math.atan(up) * 360) / Math.PI, aspect, near, far), modelView, turn };
    }

    // OpenGL 1.x lighting, per vertex: light 0 shines from the eye's +Z (ambient 0.3, diffuse 0.7,
    // specular 1), the front material (ambient 0.2, diffuse 0.8, specular 1, shininess 128), the
    // default scene ambient 0.2 and a viewer at infinity, so the half vector is +Z too. The viewer
    // leaves GL_NORMALIZE off and the mesh's normals are unit, so they go in as they are. The
    // texture modulates the clamped colour (GL_MODULATE). lightOf and the fragment shader are also
    // the tiles' (tiles.js).
    const lighting = `
vec4 lightOf(vec3 n) {
    float diffuse = max(n.z, 0.0);
    float specular = diffuse > 0.0 ? pow(diffuse, 128.0) : 0.0;
    vec3 colour = vec3(0.2 * 0.2 + 0.3 * 0.2 + 0.7 * 0.8 * diffuse + specular);
    return vec4(clamp(colour, 0.0, 1.0), 1.0);
}`;
    const litVertex = `
attribute vec3 position;
attribute vec3 normal;
attribute vec2 texCoord;
uniform mat4 projection;
uniform mat4 modelView;
uniform mat3 normalTurn;
varying vec4 lit;
varying vec2 atlasCoord;
${lighting}
void main() {
    lit = lightOf(normalTurn * normal);
    atlasCoord = texCoord;
    gl_Position = projection * modelView * vec4(position, 1.0);
    gl_PointSize = 1.0;
}`;
    const litFragment = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D atlas;
varying vec4 lit;
varying vec2 atlasCoord;
void main() {
    gl_FragColor = texture2D(atlas, atlasCoord) * lit;
}`;
    // The wire: unlit, untextured, the viewer's grey.
    const wireVertex = `
attribute vec3 position;
uniform mat4 projection;
uniform mat4 modelView;
void main() {
    gl_Position = projection * modelView * vec4(position, 1.0);
}`;
    const wireFragment = `
precision mediump float;
void main() {
    gl_FragColor = vec4(0.3, 0.3, 0.3, 1.0);
}`;

    let mesh;
    try {
        mesh = readGlb(base64Bytes(document.getElementById('globe-glb').textContent));
    } catch (error) {
        fail(`This page's globe cannot be read: ${error.message}`);
        return;
    }
    // The picture is decoded from its bytes in memory, while the context is made: no address is
    // loaded, so nothing leaves the page.
    const pictureOptions = { colorSpaceConversion: 'none', premultiplyAlpha: 'none' };
    const decoded = createImageBitmap(mesh.picture, pictureOptions);
    // A JPEG has no alpha: the globe drawn from one (and from JPEG tiles) is opaque, and blending
    // it would only read the frame back for nothing, in every frame.
    const opaque = mesh.picture.type === 'image/jpeg' && (!facts.tiles || facts.tiles.format === 'jpg');
    mesh.picture = null;

    // The drawing buffer is not kept: a saved picture is drawn again and read in the same task.
    const contextOptions = { alpha: false, antialias: false, depth: true, stencil: false,
        premultipliedAlpha: false, preserveDrawingBuffer: false };
    let contextFailure = '';
    canvas.addEventListener('webglcontextcreationerror', (event) => {
        contextFailure = event.statusMessage || '';
    });
    const gl = canvas.getContext('webgl2', contextOptions) || canvas.getContext('webgl', contextOptions);
    if (!gl) {
        fail('This globe needs WebGL, which this browser does not give.', contextFailure);
        return;
    }
    const webgl2 = typeof WebGL2RenderingContext !== 'undefined' && gl instanceof WebGL2RenderingContext;
    canvas.addEventListener('webglcontextlost', () => fail('The globe lost its WebGL context; reload the page.'));

    function program(vertexSource, fragmentSource) {
        const made = gl.createProgram();
        for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
            const shader = gl.createShader(type);
            gl.shaderSource(shader, source);
            gl.compileShader(shader);
            if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
                throw new Error(gl.getShaderInfoLog(shader) || 'a shader does not compile');
            }
            gl.attachShader(made, shader);
        }
        gl.bindAttribLocation(made, 0, 'position');
        gl.bindAttribLocation(made, 1, 'normal');
        gl.bindAttribLocation(made, 2, 'texCoord');
        gl.linkProgram(made);
        if (!gl.getProgramParameter(made, gl.LINK_STATUS)) {
            throw new Error(gl.getProgramInfoLog(made) || 'the shaders do not link');
        }
        const uniform = (name) => gl.getUniformLocation(made, name);
        return { made, projection: uniform('projection'), modelView: uniform('modelView'),
            normalTurn: uniform('normalTurn'), atlas: uniform('atlas') };
    }

    function arrayBuffer(target, data) {
        const buffer = gl.createBuffer();
        gl.bindBuffer(target, buffer);
        gl.bufferData(target, data, gl.STATIC_DRAW);
        return buffer;
    }

    const vertexCount = mesh.positions.length / 3;
    // WebGL 1 without 32-bit indices still draws any level: 20 flat has 24000 vertices.
    const wideIndices = webgl2 || gl.getExtension('OES_element_index_uint');
    const indexType = wideIndices ? gl.UNSIGNED_INT : gl.UNSIGNED_SHORT;
    const indices = (values) => (wideIndices ? values : Uint16Array.from(values));
    // Outlines: the three edges of every triangle, as GL_LINE draws them.
    const edges = new Uint32Array(mesh.triangles.length * 2);
    for (let t = 0; t < mesh.triangles.length; t += 3) {
        const [a, b, c] = [mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]];
        edges.set([a, b, b, c, c, a], t * 2);
    }
    const buffers = {
        positions: arrayBuffer(gl.ARRAY_BUFFER, mesh.positions),
        normals: arrayBuffer(gl.ARRAY_BUFFER, mesh.normals),
        texCoords: arrayBuffer(gl.ARRAY_BUFFER, mesh.texCoords),
        triangles: arrayBuffer(gl.ELEMENT_ARRAY_BUFFER, indices(mesh.triangles)),
        edges: arrayBuffer(gl.ELEMENT_ARRAY_BUFFER, indices(edges)),
        wire: arrayBuffer(gl.ELEMENT_ARRAY_BUFFER, indices(mesh.wire)),
    };
    // Only the counts are kept: the GPU holds the mesh.
    const counts = { triangles: mesh.triangles.length / 3, indices: mesh.triangles.length,
        edges: edges.length, wire: mesh.wire.length };
    mesh = null;
    let lit;
    let wire;
    // A page from a tile pyramid draws its tiles in the filled mode (tiles.js).
    let tiles = null;
    try {
        lit = program(litVertex, litFragment);
        wire = program(wireVertex, wireFragment);
        const litProgram = (main) => program(lighting + main, litFragment);
        tiles = facts.tiles ? polyorbTiles.create(gl, facts, { litProgram, base64Bytes, redraw }) : null;
    } catch (error) {
        fail("This browser's WebGL cannot draw the globe", error.message);
        return;
    }
    let texture = null;

    // The viewer's fixed state.
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.depthFunc(gl.LEQUAL);
    gl.cullFace(gl.BACK);
    gl.frontFace(gl.CCW);
    gl.clearColor(0, 0, 0, 0);
    gl.clearDepth(1);

    function attribute(location, buffer, size) {
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.enableVertexAttribArray(location);
        gl.vertexAttribPointer(location, size, gl.FLOAT, false, 0, 0);
    }

    function fitCanvas() {
        const scale = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(canvas.clientWidth * scale));
        const height = Math.max(1, Math.round(canvas.clientHeight * scale));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
    }

    // The render modes D cycles: filled, filled with the viewer's wire, outlines of every triangle
    // with the far side and the wire, points. A page without the wire has no second mode.
    const modes = counts.wire > 0 ? ['filled', 'wired', 'outlines', 'points'] : ['filled', 'outlines', 'points'];
    // Scripts that draw over the globe add a function of (gl, matrices) here; it runs after the
    // globe in every frame.
    const drawHooks = [];

    function draw() {
        fitCanvas();
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
        const mode = modes[view.mode];
        // Filled modes test depth and cull; outlines and points see through the sphere.
        if (mode === 'filled' || mode === 'wired') {
            gl.enable(gl.DEPTH_TEST);
            gl.enable(gl.CULL_FACE);
        } else {
            gl.disable(gl.DEPTH_TEST);
            gl.disable(gl.CULL_FACE);
        }
        const frameMatrices = matrices();
        const { projection, modelView, turn } = frameMatrices;
        // A page from a pyramid draws its tiles instead of the mesh once level 0 is there.
        const tiled = tiles !== null && mode === 'filled' && tiles.ready();

        gl.useProgram(lit.made);
        gl.uniformMatrix4fv(lit.projection, false, projection);
        gl.uniformMatrix4fv(lit.modelView, false, modelView);
        gl.uniformMatrix3fv(lit.normalTurn, false, [turn[0], turn[1], turn[2], turn[4], turn[5],
            turn[6], turn[8], turn[9], turn[10]]);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.uniform1i(lit.atlas, 0);
        attribute(0, buffers.positions, 3);
        attribute(1, buffers.normals, 3);
        attribute(2, buffers.texCoords, 2);
        // The offset pushes the surface back so the wire on its edges passes GL_LEQUAL.
        gl.enable(gl.POLYGON_OFFSET_FILL);
        gl.polygonOffset(1, 1);
        const [primitive, elements, count] = mode === 'outlines' ? [gl.LINES, buffers.edges, counts.edges]
            : [mode === 'points' ? gl.POINTS : gl.TRIANGLES, buffers.triangles, counts.indices];
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
        if (opaque) {
            gl.disable(gl.BLEND);
        }
        if (tiled) {
            tiles.draw(frameMatrices, canvas.height);
        } else {
            gl.drawElements(primitive, count, indexType, 0);
        }
        gl.enable(gl.BLEND);
        gl.disable(gl.POLYGON_OFFSET_FILL);
        gl.disableVertexAttribArray(1);
        gl.disableVertexAttribArray(2);

        if (mode === 'wired' || (mode === 'outlines' && counts.wire > 0)) {
            gl.useProgram(wire.made);
            gl.uniformMatrix4fv(wire.projection, false, projection);
            gl.uniformMatrix4fv(wire.modelView, false, modelView);
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buffers.wire);
            gl.drawElements(gl.LINES, counts.wire, indexType, 0);
        }
        for (const hook of drawHooks) {
            hook(gl, frameMatrices);
        }
    }

    let frameRequested = false;
    let lastFrameTime = null;
    function frame(time) {
        frameRequested = false;
        if (view.turning) {
            if (lastFrameTime !== null) {
                view.longitude = wrapped(view.longitude - (turnDegreesPerSecond * (time - lastFrameTime)) / 1000);
                keepInAddress();
            }
            lastFrameTime = time;
            redraw();
        } else {
            lastFrameTime = null;
        }
        draw();
    }
    function redraw() {
        if (!frameRequested && texture) {
            frameRequested = true;
            requestAnimationFrame(frame);
        }
    }

    // The view in the address: a copied link opens it. The view takes the fragment's rounded
    // numbers at every move, so the link's frame is this one; the address is written a few times
    // a second at most.
    let addressPending = false;
    function keepInAddress() {
        Object.assign(view, viewOfFragment(fragmentOf(view)));
        if (addressPending) {
            return;
        }
        addressPending = true;
        setTimeout(() => {
            addressPending = false;
            const fragment = fragmentOf(view);
            if (location.hash !== fragment) {
                history.replaceState(null, '', fragment);
            }
        }, 200);
    }
    window.addEventListener('hashchange', () => {
        const linked = viewOfFragment(location.hash);
        if (linked) {
            Object.assign(view, linked);
            redraw();
        }
    });
    function moved() {
        keepInAddress();
        redraw();
    }

    // Orbits as a drag of (dx, dy) pixels: a degree a pixel from the first view's altitude and
    // farther, less nearer the ground, so that the ground follows the pointer. The latitude stops
    // at the poles: north stays up.
    function orbitBy(dx, dy) {
        const degreesPerPixel = Math.min(1, view.altitude / 2);
        view.latitude = clamp(view.latitude + dy * degreesPerPixel, -90, 90);
        view.longitude = wrapped(view.longitude - dx * degreesPerPixel);
        moved();
    }
    // Zoom steps are parts of the altitude, so they shrink near the ground and never reach it.
    function zoomBy(factor) {
        view.altitude = clamp(view.altitude * factor, minAltitude, maxAltitude);
        moved();
    }
    function goHome() {
        Object.assign(view, firstView);
        moved();
    }

    // Shows the sphere's parameters and counts as the viewer's overlay does.
    document.getElementById('facts').textContent = [
        `Subdivision: ${facts.subdivision}`,
        `Radius: ${facts.radius.toFixed(3)}`,
        `Smooth: ${facts.smooth}`,
        `Triangle Count: ${counts.triangles}`,
        `Vertex Count: ${vertexCount}`,
        `Index Count: ${counts.indices}`,
    ].join('\n');

    // WebGL 1 mipmaps only sides that are powers of two: the nearest, as gluBuild2DMipmaps
    // chooses it, up from three quarters of the next one and down otherwise.
    function nearestPower(side) {
        let power = 1;
        for (; side > 1 && side !== 3; side >>= 1) {
            power *= 2;
        }
        return side === 3 ? power * 4 : power;
    }

    // The picture at a size the device mipmaps: WebGL 2 takes any size, WebGL 1 powers of two;
    // both halved until the device's largest texture takes them, so that a large atlas on a small
    // device is scaled down rather than black. The browser resizes it, off the page's thread.
    async function mipmappable(picture) {
        const largest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
        let width = webgl2 ? picture.width : nearestPower(picture.width);
        let height = webgl2 ? picture.height : nearestPower(picture.height);
        while (width > largest || height > largest) {
            width = Math.max(1, Math.ceil(width / 2));
            height = Math.max(1, Math.ceil(height / 2));
        }
        if (width === picture.width && height === picture.height) {
            return picture;
        }
        const resized = await createImageBitmap(picture,
            { ...pictureOptions, resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
        picture.close();
        return resized;
    }

    // The atlas as the viewer binds it: mipmapped, trilinear, repeating. The decoded picture is
    // let go once the GPU has it.
    const stripeRows = 512;
    function uploadAtlas(picture) {
        texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        if (picture.width && webgl2) {
            // Storage for the whole mipmap chain at once, filled in stripes: neither a level 0
            // alone that the mipmaps then move into a larger allocation, nor a copy of the whole
            // picture on its way (measured: the peak memory of the renderer and GPU processes
            // 0.8 of one texImage2D's with an 8192 x 4096 atlas).
            const levels = Math.floor(Math.log2(Math.max(picture.width, picture.height))) + 1;
            gl.texStorage2D(gl.TEXTURE_2D, levels, gl.RGBA8, picture.width, picture.height);
            for (let y = 0; y < picture.height; y += stripeRows) {
                gl.pixelStorei(gl.UNPACK_SKIP_ROWS, y);
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, picture.width, Math.min(stripeRows, picture.height - y),
                    gl.RGBA, gl.UNSIGNED_BYTE, picture);
            }
            gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
            picture.close();
        } else if (picture.width) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, picture);
            picture.close();
        } else {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, picture);
        }
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
    }

    // While the picture decodes, one pixel of the globe is drawn and cleared away with a texel in
    // the atlas's place: software rasterisers build their drawing code at the first draw, which
    // then leaves the first frame's path.
    uploadAtlas(new Uint8Array(4));
    fitCanvas();
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1);
    draw();
    gl.disable(gl.SCISSOR_TEST);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    const placeholder = texture;
    texture = null;

    decoded
        .then(mipmappable)
        .then((picture) => {
            gl.deleteTexture(placeholder);
            uploadAtlas(picture);
            draw();
            performance.mark('globe-drawn');
            if (tiles) {
                tiles.start();
            }
            if (view.turning) {
                redraw();
            }
        })
        .catch((error) => fail(`This page's atlas picture cannot be decoded: ${error.message || error}`));

    // The latitude and longitude of the sphere point under the pointer: the ray through the pixel
    // meets the sphere at its nearer crossing, in the mesh's frame, where +X is longitude 0, +Y 90
    // degrees east and +Z north, as the atlas maps the picture.
    function placeUnder(x, y) {
        const rect = canvas.getBoundingClientRect();
        const [across, up] = halfTangents(rect.width / rect.height);
        const ex = ((2 * (x - rect.left)) / rect.width - 1) * across;
        const ey = (1 - (2 * (y - rect.top)) / rect.height) * up;
        const distance = 1 + view.altitude;
        // Back into the mesh's frame by the transpose of the turn.
        const m = orbitRotation();
        const ox = m[2] * distance;
        const oy = m[6] * distance;
        const oz = m[10] * distance;
        const dx = m[0] * ex + m[1] * ey - m[2];
        const dy = m[4] * ex + m[5] * ey - m[6];
        const dz = m[8] * ex + m[9] * ey - m[10];
        const a = dx * dx + dy * dy + dz * dz;
        const b = ox * dx + oy * dy + oz * dz;
        const c = ox * ox + oy * oy + oz * oz - 1;
        const reach = b * b - a * c;
        if (reach < 0) {
            return null;
        }
        const t = (-b - Math.sqrt(reach)) / a;
        const [px, py, pz] = [ox + t * dx, oy + t * dy, oz + t * dz];
        return { latitude: (Math.asin(clamp(pz, -1, 1)) * 180) / Math.PI,
            longitude: (Math.atan2(py, px) * 180) / Math.PI };
    }

    const placeText = document.getElementById('place');
    function showPlace(x, y) {
        const point = x === null ? null : placeUnder(x, y);
        placeText.textContent = point === null ? '' :
            `${Math.abs(point.latitude).toFixed(2)}° ${point.latitude < 0 ? 'S' : 'N'}  ` +
            `${Math.abs(point.longitude).toFixed(2)}° ${point.longitude < 0 ? 'W' : 'E'}`;
    }

    // A left drag or one finger orbits, a right drag zooms (down nearer), two fingers zoom by the
    // change of their spread. The readout follows the pointer while no button is held.
    const touches = new Map();
    let last = null;
    let spread = 0;
    const spreadOf = () => {
        const [a, b] = [...touches.values()];
        return Math.hypot(a.x - b.x, a.y - b.y);
    };
    const orbitTo = (x, y) => {
        orbitBy(x - last.x, y - last.y);
        last = { x, y };
    };
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerdown', (event) => {
        canvas.setPointerCapture(event.pointerId);
        last = { x: event.clientX, y: event.clientY };
        if (event.pointerType === 'touch') {
            touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
            spread = touches.size === 2 ? spreadOf() : 0;
        }
    });
    const release = (event) => {
        touches.delete(event.pointerId);
        // The finger left on the glass goes on orbiting from where it is.
        const remaining = [...touches.values()][0];
        last = remaining ? { x: remaining.x, y: remaining.y } : { x: event.clientX, y: event.clientY };
        spread = 0;
        if (event.pointerType !== 'touch') {
            showPlace(event.clientX, event.clientY);
        }
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('pointerleave', () => showPlace(null, null));
    canvas.addEventListener('pointermove', (event) => {
        const x = event.clientX;
        const y = event.clientY;
        if (event.pointerType === 'touch') {
            if (!touches.has(event.pointerId)) {
                return;
            }
            touches.set(event.pointerId, { x, y });
            if (touches.size === 2) {
                const now = spreadOf();
                if (spread > 0 && now > 0) {
                    zoomBy(spread / now);
                }
                spread = now;
            } else if (touches.size === 1) {
                orbitTo(x, y);
            }
            return;
        }
        // A button pressed or let go while another is held only records the pointer.
        if (event.button !== -1 || last === null) {
            last = { x, y };
        } else if (event.buttons & 3) {
            if (event.buttons & 1) {
                orbitTo(x, y);
            } else {
                zoomBy(Math.pow(1.01, last.y - y));
                last = { x, y };
            }
            return;
        }
        showPlace(x, y);
    });
    canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        const notches = event.deltaY / (event.deltaMode === 1 ? 3 : event.deltaMode === 2 ? 1 : 100);
        zoomBy(Math.pow(wheelFactor, notches));
        showPlace(event.clientX, event.clientY);
    }, { passive: false });

    // Touch screens get the hints of fingers.
    if (matchMedia('(pointer: coarse)').matches) {
        document.getElementById('hints').textContent = 'One finger: orbit\nTwo fingers: zoom';
    }

    function nextMode() {
        view.mode = (view.mode + 1) % modes.length;
        redraw();
    }
    const turnButton = document.getElementById('turn');
    function toggleTurn() {
        view.turning = !view.turning;
        turnButton.setAttribute('aria-pressed', String(view.turning));
        redraw();
    }
    turnButton.setAttribute('aria-pressed', String(view.turning));

    // The picture of the view as shown: drawn again and read in the same task, before the
    // drawing buffer is let go.
    function savePicture() {
        if (!texture) {
            return;
        }
        draw();
        canvas.toBlob((blob) => {
            const link = document.createElement('a');
            link.download = `${document.title || 'globe'}.png`;
            link.href = URL.createObjectURL(blob);
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
    }
    const fullButton = document.getElementById('full');
    fullButton.hidden = !document.fullscreenEnabled;
    function toggleFullScreen() {
        const asked = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
        asked.catch(() => {});
    }

    document.getElementById('mode').addEventListener('click', nextMode);
    turnButton.addEventListener('click', toggleTurn);
    document.getElementById('save').addEventListener('click', savePicture);
    fullButton.addEventListener('click', toggleFullScreen);
    const keys = {
        d: nextMode, D: nextMode, t: toggleTurn, T: toggleTurn, f: toggleFullScreen, F: toggleFullScreen,
        ArrowLeft: () => orbitBy(keyPixels, 0), ArrowRight: () => orbitBy(-keyPixels, 0),
        ArrowUp: () => orbitBy(0, keyPixels), ArrowDown: () => orbitBy(0, -keyPixels),
        '+': () => zoomBy(1 / keyFactor), '=': () => zoomBy(1 / keyFactor), '-': () => zoomBy(keyFactor),
        Home: goHome,
    };
    window.addEventListener('keydown', (event) => {
        const action = keys[event.key];
        if (event.ctrlKey || event.metaKey || event.altKey || !action) {
            return;
        }
        event.preventDefault();
        action();
    });
    window.addEventListener('resize', redraw);

    // For scripts of the page that draw over the globe.
    window.polyorbGlobe = Object.freeze({ gl, matrices, drawHooks, redraw, radius: facts.radius,
        tiles: tiles && tiles.state });
})();
