// The globe page's viewer. polyorb-export puts this file as it is into every .html it writes,
// beside the .glb export of the same sphere (base64) and a few facts about it. It draws what the
// polyorb viewer draws: the same camera, light 0, material, texture filtering and render modes,
// the same drags; and it reads out the latitude and longitude under the pointer.
'use strict';

(function () {
    const facts = JSON.parse(document.getElementById('globe-facts').textContent);
    const canvas = document.getElementById('globe');

    // One line in the page instead of a blank one; the browser's own words, if any, on hover.
    function fail(text, detail) {
        const line = document.createElement('p');
        line.id = 'failure';
        line.className = 'text';
        line.textContent = text;
        line.title = detail || '';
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

    // The viewer's camera. Distances count in radii, so a sphere of any radius is framed as the
    // viewer frames its unit sphere.
    const view = { pitch: 0, yaw: 0, distance: 3, mode: 0, turning: false };
    const fieldOfView = 45;
    const near = 1;
    const far = 1000;
    const degreesPerPixel = 1;
    const zoomPerPixel = 0.2;
    const turnDegreesPerSecond = 10;

    // Rx(pitch) Ry(yaw) Rx(-90): the pole (+Z) up, -Y facing the viewer.
    function orbitRotation() {
        return multiply(multiply(rotation(view.pitch, 'x'), rotation(view.yaw, 'y')), rotation(-90, 'x'));
    }

    // The turn scaled to radii, then T(0, 0, -distance).
    function modelView(turn) {
        const m = turn.slice();
        for (let i = 0; i < 12; ++i) {
            m[i] /= facts.radius;
        }
        m[14] = -view.distance;
        return m;
    }

    // OpenGL 1.x lighting, per vertex: light 0 shines from the eye's +Z (ambient 0.3, diffuse 0.7,
    // specular 1), the front material (ambient 0.2, diffuse 0.8, specular 1, shininess 128), the
    // default scene ambient 0.2 and a viewer at infinity, so the half vector is +Z too. The viewer
    // leaves GL_NORMALIZE off and the mesh's normals are unit, so they go in as they are. The
    // texture modulates the clamped colour (GL_MODULATE).
    const litVertex = `
attribute vec3 position;
attribute vec3 normal;
attribute vec2 texCoord;
uniform mat4 projection;
uniform mat4 modelView;
uniform mat3 normalTurn;
varying vec4 lit;
varying vec2 atlasCoord;
void main() {
    vec3 n = normalTurn * normal;
    float diffuse = max(n.z, 0.0);
    float specular = diffuse > 0.0 ? pow(diffuse, 128.0) : 0.0;
    vec3 colour = vec3(0.2 * 0.2 + 0.3 * 0.2 + 0.7 * 0.8 * diffuse + specular);
    lit = vec4(clamp(colour, 0.0, 1.0), 1.0);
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
    const decoded = createImageBitmap(mesh.picture, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });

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
            gl.attachShader(made, shader);
        }
        gl.bindAttribLocation(made, 0, 'position');
        gl.bindAttribLocation(made, 1, 'normal');
        gl.bindAttribLocation(made, 2, 'texCoord');
        gl.linkProgram(made);
        if (!gl.getProgramParameter(made, gl.LINK_STATUS)) {
            throw new Error(gl.getProgramInfoLog(made));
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
    let lit;
    let wire;
    try {
        lit = program(litVertex, litFragment);
        wire = program(wireVertex, wireFragment);
    } catch (error) {
        fail("This browser's WebGL cannot draw the globe.", error.message);
        return;
    }
    let texture = null;
    // The GeoJSON layers and the graticule (layers.js), drawn over the globe each frame.
    const layers = typeof globeLayers === 'function' ? globeLayers(gl, redraw) : null;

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

    function draw() {
        fitCanvas();
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
        // Mode 0 fills with depth test and culling; outlines and points see through the sphere.
        if (view.mode === 0) {
            gl.enable(gl.DEPTH_TEST);
            gl.enable(gl.CULL_FACE);
        } else {
            gl.disable(gl.DEPTH_TEST);
            gl.disable(gl.CULL_FACE);
        }
        const projection = perspective(fieldOfView, canvas.width / canvas.height, near, far);
        const turn = orbitRotation();
        const place = modelView(turn);

        gl.useProgram(lit.made);
        gl.uniformMatrix4fv(lit.projection, false, projection);
        gl.uniformMatrix4fv(lit.modelView, false, place);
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
        const surface = [[gl.TRIANGLES, buffers.triangles, mesh.triangles.length],
            [gl.LINES, buffers.edges, edges.length], [gl.POINTS, buffers.triangles, mesh.triangles.length]][view.mode];
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, surface[1]);
        gl.drawElements(surface[0], surface[2], indexType, 0);
        gl.disable(gl.POLYGON_OFFSET_FILL);
        gl.disableVertexAttribArray(1);
        gl.disableVertexAttribArray(2);

        if (view.mode !== 2 && mesh.wire.length > 0) {
            gl.useProgram(wire.made);
            gl.uniformMatrix4fv(wire.projection, false, projection);
            gl.uniformMatrix4fv(wire.modelView, false, place);
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buffers.wire);
            gl.drawElements(gl.LINES, mesh.wire.length, indexType, 0);
        }
        if (layers) {
            layers.draw(projection, place);
        }
    }

    let frameRequested = false;
    let lastFrameTime = null;
    function frame(time) {
        frameRequested = false;
        if (view.turning) {
            if (lastFrameTime !== null) {
                view.yaw += (turnDegreesPerSecond * (time - lastFrameTime)) / 1000;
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

    // Shows the sphere's parameters and counts as the viewer's overlay does.
    document.getElementById('facts').textContent = [
        `Subdivision: ${facts.subdivision}`,
        `Radius: ${facts.radius.toFixed(3)}`,
        `Smooth: ${facts.smooth}`,
        `Triangle Count: ${mesh.triangles.length / 3}`,
        `Vertex Count: ${vertexCount}`,
        `Index Count: ${mesh.triangles.length}`,
    ].join('\n');

    // The side gluBuild2DMipmaps gives a picture: the nearest power of two, up from three
    // quarters of the next one and down otherwise.
    function nearestPower(side) {
        let power = 1;
        for (; side > 1 && side !== 3; side >>= 1) {
            power *= 2;
        }
        return side === 3 ? power * 4 : power;
    }

    // The picture's pixels scaled by gluScaleImage's box filter: each new texel the mean of the
    // old ones under it, each weighed by the part of it that lies under.
    function scaledPixels(picture, width, height) {
        const whole = document.createElement('canvas');
        whole.width = picture.width;
        whole.height = picture.height;
        const context = whole.getContext('2d', { willReadFrequently: true });
        context.drawImage(picture, 0, 0);
        const from = context.getImageData(0, 0, picture.width, picture.height).data;
        const to = new Uint8Array(width * height * 4);
        const stepX = picture.width / width;
        const stepY = picture.height / height;
        const halfX = stepX > 1 ? stepX / 2 : 0.5;
        const halfY = stepY > 1 ? stepY / 2 : 0.5;
        const sums = [0, 0, 0, 0];
        for (let i = 0; i < height; ++i) {
            const lowY = stepY * (i + 0.5) - halfY;
            const highY = lowY + 2 * halfY;
            for (let j = 0; j < width; ++j) {
                const lowX = stepX * (j + 0.5) - halfX;
                const highX = lowX + 2 * halfX;
                sums.fill(0);
                let area = 0;
                for (let row = Math.floor(lowY), y = lowY; y < highY; y = ++row) {
                    const partY = Math.min(highY, row + 1) - y;
                    const rowStart = ((row + picture.height) % picture.height) * picture.width;
                    for (let column = Math.floor(lowX), x = lowX; x < highX; x = ++column) {
                        const part = (Math.min(highX, column + 1) - x) * partY;
                        const at = (rowStart + ((column + picture.width) % picture.width)) * 4;
                        area += part;
                        for (let k = 0; k < 4; ++k) {
                            sums[k] += from[at + k] * part;
                        }
                    }
                }
                for (let k = 0; k < 4; ++k) {
                    to[(i * width + j) * 4 + k] = Math.min(255, Math.floor((sums[k] + 0.5) / area));
                }
            }
        }
        return to;
    }

    // The atlas as the viewer binds it: mipmapped, trilinear, repeating, and sized as
    // gluBuild2DMipmaps sizes it: each side to its nearest power of two, then both halved until
    // the device takes them, so that a large atlas on a small device is not black.
    function uploadAtlas(picture) {
        const largest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
        let width = nearestPower(picture.width);
        let height = nearestPower(picture.height);
        while (width > largest || height > largest) {
            width = Math.max(1, width >> 1);
            height = Math.max(1, height >> 1);
        }
        texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        if (width === picture.width && height === picture.height) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, picture);
        } else {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                scaledPixels(picture, width, height));
        }
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
    }

    decoded
        .then((picture) => {
            uploadAtlas(picture);
            draw();
            performance.mark('globe-drawn');
        })
        .catch((error) => fail(`This page's atlas picture cannot be decoded: ${error.message || error}`));

    // The latitude and longitude of the mesh point under the pointer: the nearest triangle the
    // ray through the pixel meets (Moller-Trumbore), in the mesh's frame, where +X is longitude 0,
    // +Y 90 degrees east and +Z north, as the atlas maps the picture.
    function pointUnder(x, y) {
        const rect = canvas.getBoundingClientRect();
        const tangent = Math.tan((fieldOfView * Math.PI) / 360);
        const eye = [((2 * (x - rect.left)) / rect.width - 1) * tangent * (rect.width / rect.height),
            (1 - (2 * (y - rect.top)) / rect.height) * tangent, -1];
        // Back into the mesh's frame: the transpose of the turn, then the radius.
        const turn = orbitRotation();
        const back = (v) => [0, 1, 2].map((row) => facts.radius *
            (turn[row * 4] * v[0] + turn[row * 4 + 1] * v[1] + turn[row * 4 + 2] * v[2]));
        const origin = back([0, 0, view.distance]);
        const direction = back(eye);
        const p = mesh.positions;
        let nearest = Infinity;
        for (let t = 0; t < mesh.triangles.length; t += 3) {
            const a = mesh.triangles[t] * 3;
            const b = mesh.triangles[t + 1] * 3;
            const c = mesh.triangles[t + 2] * 3;
            const e1 = [p[b] - p[a], p[b + 1] - p[a + 1], p[b + 2] - p[a + 2]];
            const e2 = [p[c] - p[a], p[c + 1] - p[a + 1], p[c + 2] - p[a + 2]];
            const h = cross(direction, e2);
            const det = dot(e1, h);
            if (Math.abs(det) < 1e-12) {
                continue;
            }
            const s = [origin[0] - p[a], origin[1] - p[a + 1], origin[2] - p[a + 2]];
            const u = dot(s, h) / det;
            if (u < 0 || u > 1) {
                continue;
            }
            const q = cross(s, e1);
            const v = dot(direction, q) / det;
            if (v < 0 || u + v > 1) {
                continue;
            }
            // Eye depth in radii: the near and far planes clip what is drawn, and what is read.
            const depth = dot(e2, q) / det;
            if (depth >= near && depth <= far && depth < nearest) {
                nearest = depth;
            }
        }
        if (nearest === Infinity) {
            return null;
        }
        const hit = [0, 1, 2].map((i) => origin[i] + nearest * direction[i]);
        const length = Math.hypot(hit[0], hit[1], hit[2]);
        return { latitude: (Math.asin(hit[2] / length) * 180) / Math.PI,
            longitude: (Math.atan2(hit[1], hit[0]) * 180) / Math.PI };
    }
    const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

    const placeText = document.getElementById('place');
    function showPlace(x, y) {
        const point = x === null ? null : pointUnder(x, y);
        placeText.textContent = point === null ? '' :
            `${Math.abs(point.latitude).toFixed(2)}° ${point.latitude < 0 ? 'S' : 'N'}  ` +
            `${Math.abs(point.longitude).toFixed(2)}° ${point.longitude < 0 ? 'W' : 'E'}`;
    }

    // Drags as the viewer takes them: the left button orbits a degree a pixel, the right one
    // moves the camera 0.2 radii a pixel, and both at once only orbit. One finger orbits, two
    // zoom by the change of their spread.
    const touches = new Map();
    let last = null;
    let spread = 0;
    const spreadOf = () => {
        const [a, b] = [...touches.values()];
        return Math.hypot(a.x - b.x, a.y - b.y);
    };
    const orbitTo = (x, y) => {
        view.yaw += (x - last.x) * degreesPerPixel;
        view.pitch += (y - last.y) * degreesPerPixel;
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
                    view.distance *= spread / now;
                }
                spread = now;
            } else if (touches.size === 1) {
                orbitTo(x, y);
            }
            redraw();
            return;
        }
        // A button pressed or let go while another is held only records the pointer.
        if (event.button !== -1 || last === null) {
            last = { x, y };
        } else {
            if (event.buttons & 1) {
                orbitTo(x, y);
            }
            if (event.buttons & 2) {
                view.distance -= (y - last.y) * zoomPerPixel;
                last.y = y;
            }
            if (event.buttons & 3) {
                redraw();
            }
        }
        showPlace(x, y);
    });
    // A wheel notch is 0.2 radii, away when turned towards the user; it stops short of the
    // sphere and far out, where a drag would go on.
    canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        const notches = event.deltaY / (event.deltaMode === 1 ? 3 : event.deltaMode === 2 ? 1 : 100);
        const step = notches * zoomPerPixel;
        view.distance = step < 0 ? Math.max(view.distance + step, Math.min(view.distance, 1.2))
            : Math.min(view.distance + step, Math.max(view.distance, 100));
        redraw();
        showPlace(event.clientX, event.clientY);
    }, { passive: false });

    function nextMode() {
        view.mode = (view.mode + 1) % 3;
        redraw();
    }
    function toggleTurn() {
        view.turning = !view.turning;
        redraw();
    }
    document.getElementById('mode').addEventListener('click', nextMode);
    document.getElementById('turn').addEventListener('click', toggleTurn);
    window.addEventListener('keydown', (event) => {
        if (event.ctrlKey || event.metaKey || event.altKey) {
            return;
        }
        if (event.key === 'd' || event.key === 'D') {
            nextMode();
        } else if (event.key === 't' || event.key === 'T') {
            toggleTurn();
        }
    });
    window.addEventListener('resize', redraw);
})();
